#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>

class User;
class UserConfigService;

// Tells the server that a user signs out; the answer is not awaited.
class LoginOutService : public QObject, public BusinessResultListener {
    Q_OBJECT
public:
    LoginOutService() = default;

    // Sends the user's token and id (read now, before the user is cleared).
    void loginOut(User* user);

    // The local sign-out of the current user, on the UI thread: the sign-out
    // flag stored for the settings user, the request sent, the token removed
    // from the user's row (overwritten in the file) and from memory, the
    // current user the guest again with the guest's settings, and the shelf
    // caches emptied. The hub then clears its account data and reloads.
    static void signOut(UserConfigService* settings);
};
