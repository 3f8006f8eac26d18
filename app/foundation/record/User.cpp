#include "app/foundation/record/User.h"

const QString User::NoneLoginUserId = QStringLiteral("-1");

User::User() : QObject(nullptr), userId(NoneLoginUserId) {}

User::~User() = default;
