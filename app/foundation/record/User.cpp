#include "app/foundation/record/User.h"

const QString User::NoneLoginUserId = QStringLiteral("-1");

// The literal, not NoneLoginUserId: the current user is made by a static
// initialiser of another file, which may run before this file's constants.
User::User() : QObject(nullptr), userId(QStringLiteral("-1")) {}

User::~User() = default;
