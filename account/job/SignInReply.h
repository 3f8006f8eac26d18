#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class UserConfigService;

// The user a sign-in or registration reply names, and what follows from it.
class SignInReply {
public:
    // Reads the "data" object of a 900 reply. Without it, without a positive
    // "uid" (a number or decimal text, 64-bit) or without a "token", the reply
    // is incomplete: false, with the message to show.
    bool read(const QByteArray& body, QString* message);

    // Stores the user's row (one per user), then hands to the UI thread: the
    // current user's fields, the settings of this user with the sign-out flag
    // cleared, and then alsoOnUiThread (may be empty). The caller signals
    // afterwards.
    void apply(UserConfigService* settings, std::function<void()> alsoOnUiThread = {}) const;

    QString userId;
    QString token;
    QString nickName;
    QString phone;
    QString invitationCode;
    long long times = 0;
};
