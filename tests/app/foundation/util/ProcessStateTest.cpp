/*
 * Registers two resets, dirties process-wide state and checks that one resetAll runs the resets in
 * order and restores the starting values.
 */
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/record/Category.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/util/ProcessState.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ProcessStateTest, ResetsRunInRegistrationOrderAndReturnTheStateToItsStart) {
    // Registered resets stay for the rest of the run: they write to a static.
    static std::vector<int> order;
    ProcessState::registerReset([] { order.push_back(1); });
    ProcessState::registerReset([] { order.push_back(2); });

    Category::SystemDefaultCategoryId = 42;
    AppConfigService::SystemTypeFaceVector.push_back(new FontEntity());
    auto* font = new FileEntity();
    // The same entity goes into the vector and the map, so the reset meets one object through two
    // containers.
    AppConfigService::UserTypeFaceVector.append(font);
    AppConfigService::UserTypeFaceMap.insert(QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"), font);

    // Drops anything recorded earlier, so the list below comes from this resetAll alone.
    order.clear();
    ProcessState::resetAll();
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(Category::SystemDefaultCategoryId, -1);
    EXPECT_TRUE(AppConfigService::SystemTypeFaceVector.empty());
    EXPECT_TRUE(AppConfigService::UserTypeFaceVector.isEmpty());
    EXPECT_TRUE(AppConfigService::UserTypeFaceMap.isEmpty());
}
