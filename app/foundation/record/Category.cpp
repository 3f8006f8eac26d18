/*
 * Defines the category's shared values and registers a reset with ProcessState that puts the
 * default category's id back to -1.
 */
#include "app/foundation/record/Category.h"

#include "app/foundation/util/ProcessState.h"

int Category::SystemDefaultCategoryId = -1;
static const bool defaultCategoryReset =
    (ProcessState::registerReset([] { Category::SystemDefaultCategoryId = -1; }), true);
const QString Category::defaultCategoryName = QStringLiteral("默认分类");

Category::Category() : QObject(nullptr) {}

Category::~Category() = default;
