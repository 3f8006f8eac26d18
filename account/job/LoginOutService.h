#pragma once

#include "app/foundation/http/BusinessResultListener.h"

#include <QObject>

class User;

// Tells the server that a user signs out; the answer is not awaited.
class LoginOutService : public QObject, public BusinessResultListener {
    Q_OBJECT
public:
    LoginOutService() = default;

    // Sends the user's token and id (read now, before the user is cleared).
    void loginOut(User* user);
};
