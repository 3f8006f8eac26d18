/*
 * Checks the list of type faces built from two family lists, and the table of display names behind
 * it. Each case is flattened to "display=family" strings, so one comparison covers names, order
 * and missing or doubled entries.
 */
#include "app/foundation/config/FontEntity.h"
#include "shell/main/AppInitService.h"

#include <gtest/gtest.h>

namespace {
struct Case {
    const char* name;
    FontFamilyLists families;
    QStringList expected;  // "display=family", in order
};

// The caller owns the returned entities, so each is deleted once its two names have been copied
// into the result.
QStringList built(const FontFamilyLists& families) {
    QStringList result;
    for (FontEntity* font : AppInitService::buildTypeFaces(families)) {
        result << font->displayName + "=" + font->familyName;
        delete font;
    }
    return result;
}
}  // namespace

TEST(FontListTest, NamedFamiliesFirstThenTheOthersEachOnceAndNoneLeftOut) {
    // In the second case SimHei stands only in the second list, yet it precedes WenQuanYi Micro
    // Hei from the first: having a display name of its own outranks the list a family came from.
    const Case cases[] = {
        {"the first family is listed too", {{"SimSun"}, {"SimSun"}}, {"宋体=SimSun"}},
        {"named ones in working-list order, Chinese-capable first",
         {{"WenQuanYi Micro Hei", "STLiti"}, {"Arial", "SimHei", "STLiti"}},
         {"华文隶书=STLiti", "黑体=SimHei", "WenQuanYi Micro Hei=WenQuanYi Micro Hei", "Arial=Arial"}},
        {"the trailing blank of a display name stays", {{}, {"Adobe Heiti Std"}}, {"Adobe 黑体 =Adobe Heiti Std"}},
        {"an empty Chinese list still gives every family", {{}, {"B", "A"}}, {"B=B", "A=A"}},
        {"two families that share a display name", {{"FZYaoti", "STZhongsong"}, {}},
         {"华文中宋=FZYaoti", "华文中宋=STZhongsong"}},
        {"no families, no list", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(built(c.families), c.expected) << c.name;
}

TEST(FontListTest, TheDisplayNameTableHoldsTheFinalValues) {
    const auto& names = AppInitService::initChineseTypeFace();
    EXPECT_EQ(names.size(), 50);
    EXPECT_EQ(names.value("Microsoft JhengHei"), "微軟正黑體");
    EXPECT_EQ(names.value("Microsoft YaHei"), "微软雅黑体");
    EXPECT_EQ(names.value("DFKai-SB"), "標楷體");
}
