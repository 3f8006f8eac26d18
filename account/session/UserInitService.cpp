/*
 * Splits the start-up load in two: slow reads on a pool thread, then one hand-over that changes
 * user, settings and caches on the UI thread. The signal comes last, so its slots find the new
 * state in place.
 */
#include "account/session/UserInitService.h"

#include "account/config/UserConfigService.h"
#include "account/user/UserService.h"
#include "account/util/UiHandOver.h"
#include "app/foundation/record/User.h"
#include "library/cache/DataService.h"
#include "library/cache/LibraryData.h"

#include <memory>

// The id is copied here because run() works on another thread, where reading the shared current
// user could race with the UI thread.
UserInitService::UserInitService(UserConfigService* settings)
    : settings(settings), currentUserId(UserService::USER->userId) {
    setAutoDelete(true);
}

void UserInitService::run() {
    std::shared_ptr<User> last(UserService().loadLastLoginedUser());
    const QString userId = last ? last->userId : currentUserId;
    const bool signedOut = UserConfigService::storedExitStatus(userId);
    // Shared, so the hand-over below may be copied; installed at most once.
    auto data = std::make_shared<std::unique_ptr<LibraryData>>();
    // After a sign-out the pointer inside stays null; the hand-over returns before install would
    // receive it.
    if (!signedOut) *data = DataService::loadUserData(userId);

    UserConfigService* userSettings = settings;
    UiHandOver::run([last, userId, signedOut, data, userSettings] {
        if (last) UserService::setUser(last.get());
        userSettings->init(userId);
        if (signedOut) {
            // The guest again; the phone number and nick name stay for the sign-in form.
            User* user = UserService::USER;
            user->userId = User::NoneLoginUserId;
            user->userToken.clear();
            user->webToken.clear();
            return;
        }
        DataService::install(std::move(*data));
    });
    emit initUserFinish();
}
