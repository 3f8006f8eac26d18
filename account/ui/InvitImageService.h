#pragma once

#include <QFont>
#include <QString>

class QImage;
class User;

// The invitation picture a signed-in user copies for friends: a background
// picture with a second picture (the QR code) over its lower right corner,
// and under it a white band with the user's nickname, an invitation sentence
// and the invitation code with the cloud space it brings.
class InvitImageService {
public:
    // The user is not owned.
    InvitImageService(const QString& backgroundPath, const QString& secondPath, User* user);

    // Both fonts carry a pixel size. The caller owns the picture (ARGB32,
    // the background's width, its height plus 260).
    QImage* makeInvtImage(QFont nameFont, QFont textFont);

private:
    QString backgroundPath;
    QString secondPath;
    User* user;
};
