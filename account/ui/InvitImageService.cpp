/*
 * Paints two image files and three lines of text onto one new picture. All positions derive from
 * the background's size and the fonts' pixel sizes, so another background moves the text band
 * along with it.
 */
#include "account/ui/InvitImageService.h"

#include "app/foundation/record/User.h"

#include <QImage>
#include <QPainter>

InvitImageService::InvitImageService(const QString& backgroundPath, const QString& secondPath, User* user)
    : backgroundPath(backgroundPath), secondPath(secondPath), user(user) {}

QImage* InvitImageService::makeInvtImage(QFont nameFont, QFont textFont) {
    const QImage background(backgroundPath);
    const QImage second(secondPath);
    const int width = background.width();
    const int height = background.height();
    // A font set in points reports -1 here, which would pull the lower lines up into the name.
    const int nameSize = nameFont.pixelSize();
    const int textSize = textFont.pixelSize();

    auto* image = new QImage(width, height + 260, QImage::Format_ARGB32);
    QPainter painter(image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setBrush(Qt::white);
    painter.setPen(Qt::white);
    // A new QImage holds undefined pixels, so the whole area is filled before anything is drawn.
    painter.drawRect(0, 0, width, height + 260);
    painter.drawImage(0, 0, background);
    painter.drawImage(width - 30 - second.width(), height - 40, second);

    painter.setPen(Qt::black);
    painter.setFont(nameFont);
    painter.drawText(30, height + 60, user->nickName);
    painter.setFont(textFont);
    // drawText takes the baseline: with height 800, name 30 and text 20, the lines sit at 860, 920
    // and 960.
    painter.drawText(30, height + nameSize + 90, QStringLiteral("正在用 Lumenary 阅读, 邀请您一起加入"));
    painter.drawText(30, height + nameSize + textSize + 110,
                     QStringLiteral("注册时填入邀请码 ") + user->invitationCode + QStringLiteral(" , 赠送您 ") +
                         user->defaultInvitationSize + QStringLiteral(" 云端空间"));
    return image;
}
