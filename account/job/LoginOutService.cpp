#include "account/job/LoginOutService.h"

#include "account/config/UserConfigService.h"
#include "account/job/ShelfCaches.h"
#include "account/user/UserService.h"
#include "app/foundation/record/User.h"

void LoginOutService::loginOut(User* user) {
    UserService().loginOut(user, this, QStringLiteral("退出用户"));
}

void LoginOutService::signOut(UserConfigService* settings) {
    settings->saveUserExitStatus(true);
    User* user = UserService::USER;
    (new LoginOutService())->loginOut(user);
    UserService().forgetToken(user->userId);
    UserService::clearUser();
    settings->init(user->userId);
    ShelfCaches::clear();
}
