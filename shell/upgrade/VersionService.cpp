/*
 * Runs the upgrade check from request to dialog. upGrade() starts a checker whose finish signal
 * leads to loadUpGradeInfoFinish(), which keeps the record, shows the dialog if there is a newer
 * version and then emits checkDone; a failure goes straight to checkDone. The dialog's site button
 * opens the download page in the browser.
 */
#include "shell/upgrade/VersionService.h"

#include "hub/AppService.h"
#include "hub/Presenter.h"
#include "shell/settings/SiteAddress.h"
#include "shell/upgrade/UpGradeUIService.h"

#include <QDebug>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QFont appFont(const QString& family, int pixelSize) {
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

// A label between two stretches.
QWidget* centredRow(QLabel* label) {
    // Made without a parent: the layout the row is added to gives it one, and the row's own layout
    // does the same for the label.
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->addStretch();
    layout->addWidget(label);
    layout->addStretch();
    return row;
}

QPushButton* dialogButton(const QString& text, const QString& family, const QString& style) {
    auto* button = new QPushButton(text);
    button->setFixedSize(100, 24);
    button->setFont(appFont(family, 12));
    button->setStyleSheet(style);
    return button;
}
}  // namespace

VersionService::VersionService(AppService* service, QObject* parent) : QObject(parent), service(service) {
    // Lets an UpGrade travel as a signal argument through a queued connection.
    qRegisterMetaType<UpGrade>();
}

void VersionService::upGrade() {
    // Each call makes its own checker, which removes itself after either outcome; as a child it
    // also goes if this service is destroyed first.
    auto* check = new UpGradeUIService(this);
    connect(check, &UpGradeUIService::finish, this, &VersionService::loadUpGradeInfoFinish);
    connect(check, &UpGradeUIService::finish, check, &QObject::deleteLater);
    connect(check, &UpGradeUIService::fail, check, &QObject::deleteLater);
    connect(check, &UpGradeUIService::fail, this, &VersionService::checkDone);
    check->upGrade();
}

void VersionService::loadUpGradeInfoFinish(UpGrade upGrade) {
    // Stored before the dialog opens, so lastUpGrade() already gives the new record while the
    // dialog is up.
    last = upGrade;
    if (last.hasNewApp) showUpGradeDialog(last);
    emit checkDone();
}

void VersionService::showUpGradeDialog(const UpGrade& upGrade) {
    const QString family = service->getFontName();
    // The dialog lives on the stack and owns its widgets through the layout, so it must be run to
    // its end within this method.
    QDialog dialog;
    dialog.setWindowFlags(dialog.windowFlags() | Qt::FramelessWindowHint);
    dialog.setStyleSheet(QStringLiteral(" QDialog { background:#E1E1E1;}"));
    dialog.setFixedWidth(400);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(0, 0, 0, 5);
    layout->setSpacing(5);

    auto* title = new QLabel(QStringLiteral("有新版本可以使用"));
    title->setFont(appFont(family, 14));
    title->setStyleSheet(QStringLiteral("QLabel { color:black;  }"));
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    QWidget* header = centredRow(title);
    header->setFixedHeight(30);
    header->setStyleSheet(QStringLiteral("QWidget { background:#E1E1E1;  }"));
    layout->addWidget(header);

    // The server's text, shown as it is: never as markup.
    auto* desc = new QLabel;
    desc->setTextFormat(Qt::PlainText);
    desc->setText(upGrade.desc);
    desc->setFont(appFont(family, 12));
    desc->setStyleSheet(QStringLiteral("QLabel { color:black;  }"));
    desc->setWordWrap(true);
    desc->setObjectName(QStringLiteral("upGradeDesc"));
    layout->addWidget(centredRow(desc));

    auto* buttons = new QWidget;
    buttons->setFixedHeight(30);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    QPushButton* keep = dialogButton(
        QStringLiteral("继续使用"), family,
        QStringLiteral(" QPushButton { background:#F6F6F6; color:#00C459; border-radius:2px; border: 1px solid #2EBE60; } "));
    QPushButton* site = dialogButton(
        QStringLiteral("去网站下载"), family,
        QStringLiteral(" QPushButton { background:#2EBE60; color:#FFFFFF; border-radius:2px; border: 1px solid #2EBE60; }   "));
    row->addStretch();
    row->addWidget(keep);
    row->addWidget(site);
    row->addStretch();
    layout->addWidget(buttons);
    // Only this button closes the dialog; the site button opens the browser and leaves the dialog
    // up.
    connect(keep, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(site, &QPushButton::clicked, this, &VersionService::downloadNewVersionFromWeb);

    // Without a presenter the dialog is dropped unshown, and checkDone follows at once.
    if (Presenter* presenter = Presenter::current()) presenter->run(&dialog);
}

void VersionService::downloadNewVersionFromWeb() {
    const QUrl page = SiteAddress::page(QStringLiteral("/xiazai.html"));
    if (!page.isValid()) {
        qWarning() << "download page not opened: the site address is not an http(s) address";
        return;
    }
    QDesktopServices::openUrl(page);
}
