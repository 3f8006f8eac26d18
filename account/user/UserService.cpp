/*
 * Holds the process's current user in one shared record, forwards the table work to short-lived
 * UserDatabase objects, and builds the account requests sent to the server. The record is changed
 * field by field and never replaced, so pointers to it stay valid across sign-in and sign-out.
 * Requests pass their fields and the caller's listener to post, or to postWithToken when they act
 * for a signed-in user. Their unnamed last parameter is ignored.
 */
#include "account/user/UserService.h"

#include "account/user/UserDatabase.h"
#include "app/foundation/record/FeedBack.h"
#include "app/foundation/record/User.h"
#include "app/foundation/util/ProcessState.h"

// The pointer is constant, the record behind it is not.
User* const UserService::USER = new User();
// The variable exists to run the registration during static initialisation; the comma expression
// yields true for it. It stands after USER because definitions in one source file are initialised
// in order.
static const bool userReset = (ProcessState::registerReset(&UserService::resetUser), true);

// Turns the record into the guest's. userName and the storage figures are left alone, unlike in
// resetUser.
void UserService::clearUser() {
    USER->userId = User::NoneLoginUserId;
    USER->nickName = QStringLiteral("读者");
    USER->userToken.clear();
    USER->webToken.clear();
    USER->password.clear();
}

// Copies five fields only: password, webToken, times and the storage figures keep what the record
// held before.
void UserService::setUser(const User* from) {
    USER->userId = from->userId;
    USER->userName = from->userName;
    USER->nickName = from->nickName;
    USER->invitationCode = from->invitationCode;
    USER->userToken = from->userToken;
}

void UserService::resetUser() {
    // Copied field by field because User is a QObject and cannot be assigned. A field added to
    // User has to be added here or in setUser, or its value survives the reset.
    const User fresh;
    setUser(&fresh);
    USER->memberId = fresh.memberId;
    USER->password = fresh.password;
    USER->times = fresh.times;
    USER->inviteDesc = fresh.inviteDesc;
    USER->defaultInvitationSize = fresh.defaultInvitationSize;
    USER->giveInvitationSize = fresh.giveInvitationSize;
    USER->hasWarnStorage = fresh.hasWarnStorage;
    USER->freeSize = fresh.freeSize;
    USER->usedSize = fresh.usedSize;
    USER->totalSize = fresh.totalSize;
    USER->noticeText = fresh.noticeText;
    USER->noticeUrl = fresh.noticeUrl;
    USER->webToken = fresh.webToken;
}

bool UserService::saveUser(User* user) {
    return UserDatabase().saveUser(user);
}

bool UserService::updateUser(User* user) {
    return UserDatabase().updateUser(user);
}

User* UserService::loadByUserId(const QString& userId) {
    return UserDatabase().loadByUserId(userId);
}

User* UserService::loadLastLoginedUser() {
    UserDatabase database;
    // The other table calls in this class run no init, so they rely on the table being there
    // already.
    database.init();
    return database.loadUser();
}

bool UserService::forgetToken(const QString& userId) {
    return UserDatabase().clearToken(userId);
}

void UserService::login(User* user, AbstractBusinessResultListener* listener, const QString&) {
    post(QStringLiteral("/api/user/v1/login"), fields({{"phone", user->userName}, {"pwd", user->password}}), listener);
}

void UserService::registerUser(User* user, const QString& smsCode, const QString& confirmPwd,
                               const QString& countryCode, QString* channel, AbstractBusinessResultListener* listener,
                               const QString&) {
    // A null channel is sent as an empty string. The fields are read from user and channel during
    // this call.
    post(QStringLiteral("/api/user/v1/register"),
         fields({{"channel", channel ? *channel : QString()},
                 {"confirmPwd", confirmPwd},
                 {"countryCode", countryCode},
                 {"invitationCode", user->invitationCode},
                 {"nickName", user->nickName},
                 {"phone", user->userName},
                 {"pwd", user->password},
                 {"smsCode", smsCode}}),
         listener);
}

void UserService::findPassword(User* user, const QString& smsCode, const QString& pwd,
                               AbstractBusinessResultListener* listener, const QString&) {
    // The new password arrives twice: user->password goes out as confirmPwd and the argument as
    // pwd. The reset dialog starts its job only when both entries are equal.
    post(QStringLiteral("/api/user/findPwd"),
         fields({{"confirmPwd", user->password}, {"phone", user->userName}, {"pwd", pwd}, {"smsCode", smsCode}}),
         listener);
}

void UserService::loginOut(User* user, AbstractBusinessResultListener* listener, const QString&) {
    // The token is read from the record here, so this has to be called before clearUser empties
    // it.
    postWithToken(QStringLiteral("/api/user/logout"), user->userToken, fields({{"data", user->userId}}), listener);
}

void UserService::loadUserInfo(const QString& token, AbstractBusinessResultListener* listener, const QString&) {
    // The token is an argument and not taken from USER, so it can belong to a user who is not the
    // current one.
    postWithToken(QStringLiteral("/api/user/v1/info"), token, fields({{"cba", QStringLiteral("nba")}}), listener);
}

void UserService::report(const QString& token, AbstractBusinessResultListener* listener, const QString&) {
    postWithToken(QStringLiteral("/api/user/v1/dailyClick"), token, nullptr, listener);
}

void UserService::submitFeedBack(FeedBack* feedBack, User* user, AbstractBusinessResultListener* listener,
                                 const QString&) {
    auto* param = fields({{"phone", feedBack->phone}, {"problemDesc", feedBack->problemDesc}});
    // A guest or a null user sends only contact and text, without a token.
    if (user && user->userId != User::NoneLoginUserId) {
        param->insert(QStringLiteral("uid"), user->userId);
        // The field called userName carries the nickname, not the name used to sign in.
        param->insert(QStringLiteral("userName"), user->nickName);
        // Feedback in a user's name goes with that user's sign-in.
        postWithToken(QStringLiteral("/api/feedback/v1/add"), user->userToken, param, listener);
        return;
    }
    post(QStringLiteral("/api/feedback/v1/add"), param, listener);
}

void UserService::getUserInvtCode(User* user, AbstractBusinessResultListener* listener, const QString&) {
    // The request has no fields, so null is passed in place of the parameter map.
    postWithToken(QStringLiteral("/api/user/getInviCode"), user->userToken, nullptr, listener);
}
