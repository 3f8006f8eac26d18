/*
 * Passes itself as the listener of the sign-out request that UserService builds.
 */
#include "account/job/LoginOutService.h"

#include "account/user/UserService.h"

void LoginOutService::loginOut(User* user) {
    UserService().loginOut(user, this, QStringLiteral("退出用户"));
}
