#include "app/foundation/record/Category.h"

int Category::SystemDefaultCategoryId = -1;
const QString Category::defaultCategoryName = QStringLiteral("默认分类");

Category::Category() : QObject(nullptr) {}

Category::~Category() = default;
