#pragma once

#include "account/request/AccountService.h"

class FeedBack;
class User;

// The current user and the account requests to the API server.
//
// USER is the one current user of the run: made before main as the guest
// ("-1"), never replaced or deleted; sign-in, registration, user info,
// check-in, sign-out and the start-up load change its fields in place, on
// the UI thread (the jobs hand their writes over before they signal).
//
// The request builders keep no state: each fills one request and queues it;
// the listener gets the one reply and is deleted by the request layer. The
// trailing text of each builder is a status line that is not used.
class UserService : public AccountService {
    Q_OBJECT
public:
    static User* const USER;

    // The guest again: user id "-1", nick name "读者", and no token, web
    // token or password in memory. The phone number stays for the sign-in form.
    static void clearUser();
    // Copies userId, userName, nickName, invitationCode and userToken.
    static void setUser(const User* from);
    // Every field back to a new User's (between test cases).
    static void resetUser();

    // The `user` table, through a UserDatabase made for the call.
    bool saveUser(User* user);
    bool updateUser(User* user);
    // Owned by the caller; null when there is none.
    User* loadByUserId(const QString& userId);
    // Creates the table when missing; the newest row, owned by the caller, or null.
    User* loadLastLoginedUser();
    // Removes the sign-in token from the user's row.
    bool forgetToken(const QString& userId);

    void login(User* user, AbstractBusinessResultListener* listener, const QString& text = QString());
    void registerUser(User* user, const QString& smsCode, const QString& confirmPwd, const QString& countryCode,
                      QString* channel, AbstractBusinessResultListener* listener, const QString& text = QString());
    // The first password travels as "confirmPwd", the confirmation as "pwd".
    void findPassword(User* user, const QString& smsCode, const QString& pwd, AbstractBusinessResultListener* listener,
                      const QString& text = QString());
    void loginOut(User* user, AbstractBusinessResultListener* listener, const QString& text = QString());
    void loadUserInfo(const QString& token, AbstractBusinessResultListener* listener, const QString& text = QString());
    // The daily check-in.
    void report(const QString& token, AbstractBusinessResultListener* listener, const QString& text = QString());
    // With a signed-in user, its id and nick name go along.
    void submitFeedBack(FeedBack* feedBack, User* user, AbstractBusinessResultListener* listener,
                        const QString& text = QString());
    void getUserInvtCode(User* user, AbstractBusinessResultListener* listener, const QString& text = QString());
};
