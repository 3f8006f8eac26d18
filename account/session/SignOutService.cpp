/*
 * Signs the current user out locally without waiting for the server's answer. The order matters:
 * the exit flag is saved while settings still points at this user, and the token is forgotten
 * before clearUser.
 */
#include "account/session/SignOutService.h"

#include "account/config/UserConfigService.h"
#include "account/job/LoginOutService.h"
#include "account/user/UserService.h"
#include "app/foundation/record/User.h"
#include "library/cache/DataService.h"

void SignOutService::signOut(UserConfigService* settings) {
    settings->saveUserExitStatus(true);
    User* user = UserService::USER;
    // The builder copies token and id into the request at once.
    (new LoginOutService())->loginOut(user);
    UserService().forgetToken(user->userId);
    UserService::clearUser();
    // userId is read again through the same pointer, so the settings move to the id that clearUser
    // leaves there.
    settings->init(user->userId);
    DataService::clearBook();
    DataService::clearCategory();
}
