#pragma once

#include <QObject>
#include <QString>

// The current or a stored user. A new User is the guest (NoneLoginUserId).
// The sign-in token and the password are secrets: never log or show them.
class User : public QObject {
    Q_OBJECT
public:
    User();
    ~User() override;

    // The user id of the guest.
    static const QString NoneLoginUserId;

    QString userToken;
    QString userId;
    // The phone number the user signs in with.
    QString userName;
    QString nickName;
    int memberId = 0;
    // Held in memory only, never written to a table.
    QString password;
    // Milliseconds since the epoch of the last sign-in.
    qint64 times = 0;
    QString invitationCode;
    QString inviteDesc;
    // Whole MiB followed by "M".
    QString defaultInvitationSize;
    QString giveInvitationSize;
    bool hasWarnStorage = false;
    qint64 freeSize = 0;
    qint64 usedSize = 0;
    qint64 totalSize = 0;
    QString noticeText;
    QString noticeUrl;
    QString webToken;
};
