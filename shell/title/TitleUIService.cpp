/*
 * Builds and runs the main window's title bar: logo, message row, menu buttons and, on Windows,
 * the window buttons. The constructor starts drawing the logo on another thread, initTitleWidget()
 * makes the widgets, and updateTheme() styles them and collects the picture, so the three must run
 * in that order. Clicks open a page of the web site through openPage(), go to the hub, or are
 * handled here, as with the cache clearing and the support dialog. The message row's parts are
 * made at the first message and afterwards only shown and hidden.
 */
#include "shell/title/TitleUIService.h"

#include "account/ui/SoftWareNameService.h"
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "app/foundation/system/SystemService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/window/WindowService.h"
#include "hub/AppService.h"
#include "hub/MainWindowHandler.h"
#include "library/cache/FileUIService.h"
#include "shell/settings/AppSetting.h"
#include "shell/settings/SiteAddress.h"
#include "shell/title/ParseCacheCleaner.h"
#include "shell/upgrade/UpGradeInfoService.h"

#include <QDebug>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QUrlQuery>
#include <QVBoxLayout>

#include <memory>

namespace {

// The support dialog and the copy slots read the settings by these same keys, so what is copied
// matches what is shown.
const QString SupportQQKey = QStringLiteral("supportQQ");
const QString SupportQQGroupKey = QStringLiteral("supportQQGroup");
const QString Copy = QStringLiteral("复制");
const QString Copied = QStringLiteral("已复制");
const QString LogoIcon = QStringLiteral(":/apppic/apppic/logo.png");
// At most this many names of entries that stayed go into the message.
constexpr int ListedFailures = 5;

// The layout is returned without a parent: the caller must hand it to setLayout or addLayout,
// which takes it over.
QHBoxLayout* boxLayout(int left, int top, int right, int bottom, int spacing) {
    auto* layout = new QHBoxLayout;
    layout->setContentsMargins(left, top, right, bottom);
    layout->setSpacing(spacing);
    return layout;
}

}  // namespace

// menuHeight is computed from windowButtonHeight, and members are initialised in the order of
// their declaration, so windowButtonHeight must stay declared before it. With a titleHeight of 60,
// menuHeight is 42 on Windows and 60 elsewhere.
TitleUIService::TitleUIService(int titleHeight, AppService* appService, MainWindowHandler* hub)
    : hub(hub), appService(appService), titleHeight(titleHeight),
      windowButtonHeight(SystemService::getOSName() == SystemService::Windows ? 18 : 0),
      menuHeight(titleHeight - windowButtonHeight) {
    windowService = new WindowService(windowButtonHeight, hub->getMainWindow());
    // Drawn on a thread of its own (its picture decoded, its three fonts
    // matched and its glyphs drawn there) while the UI thread builds the
    // window; the version in a quiet grey beside the darker name.
    logo = std::async(std::launch::async, [fontName = appService->getFontName()] {
        // The thread uses only its own copy of the font name, taken before it starts, and never
        // touches appService. makeImage hands over a heap image, which the unique_ptr frees once
        // it has been copied out.
        const std::unique_ptr<QImage> made(SoftWareNameService().makeImage(
            LogoIcon, QStringLiteral("Lumenary"), QStringLiteral("#0F1922"), UpGradeInfoService::AppVersion,
            QStringLiteral("#6D7278"), QStringLiteral("#eff1f4"), fontName));
        return QImage(*made);
    });
}

// If the logo was never collected, destroying the future that std::async gave still waits for the
// drawing thread to end.
TitleUIService::~TitleUIService() { delete windowService; }

// Makes the widgets and their layouts but leaves most of the look to updateTheme(), which uses the
// pointers set here and so must come later.
QWidget* TitleUIService::initTitleWidget(QWidget* parent) {
    const QString fontName = appService->getFontName();
    const auto font = [&fontName](int pixelSize) {
        QFont made;
        if (!fontName.isEmpty()) made.setFamily(fontName);
        made.setPixelSize(pixelSize);
        return made;
    };

    // Each part is made inside its parent: one made apart and then put into
    // the styled frame is restyled with all it holds.
    titleWidget = new QWidget(parent);
    titleWidget->setObjectName(QStringLiteral("titleWidget"));
    titleWidget->setFixedHeight(titleHeight);

    logoLabel = new QLabel(titleWidget);
    logoLabel->setObjectName(QStringLiteral("logoLabel"));
    // The hub sees the label's events before the label does; this class handles no click on the
    // logo itself.
    logoLabel->installEventFilter(hub);
    // Its picture comes with the bar's look (updateTheme).
    logoLabel->setFixedSize(SoftWareNameService::imageSize(LogoIcon));

    messageWidget = new QWidget(titleWidget);
    messageWidget->setObjectName(QStringLiteral("messageRow"));
    messageWidget->setFixedHeight(20);
    auto* messageLayout = new QGridLayout(messageWidget);
    messageLayout->setContentsMargins(10, 0, 10, 0);
    messageLayout->setSpacing(10);
    messageLayout->setHorizontalSpacing(0);
    messageLayout->setVerticalSpacing(0);
    // No message parts exist yet, so this only makes the row transparent.
    hideMessage();

    // One row for each menu button. The first field is the address of the member that will hold
    // the button, so the loop below can fill it in and the other methods can reach the button by
    // name.
    struct MenuButton {
        Button** button;
        const char* objectName;
        QString text;
        QString toolTip;
        void (TitleUIService::*slot)();
    };
    // The order here is the order of the buttons from left to right.
    const MenuButton menu[] = {
        {&clearCacheButton, "clearCache", QStringLiteral("清除缓存"), QString(), &TitleUIService::clearCache},
        {&syncButton, "syncData", QStringLiteral("数据同步"), QStringLiteral("可以手动同步到您的最新数据"),
         &TitleUIService::manualSynData},
        {&feedBackButton, "feedBack", QStringLiteral("意见反馈"), QStringLiteral("这里提交你的意见"),
         &TitleUIService::showFeedBack},
        {&upGradeLogButton, "upGradeLog", QStringLiteral("升级日志"), QStringLiteral("查看每个版本新增功能或修复的bug"),
         &TitleUIService::showUpGradeLogPage},
        {&supportButton, "support", QStringLiteral("技术支持"), QString(), &TitleUIService::showTechnologyHelp},
        {&functionButton, "function", QStringLiteral("功能介绍"), QStringLiteral("介绍软件基本功能"),
         &TitleUIService::showFunction},
    };

    auto* titleLayout = new QGridLayout(titleWidget);
    titleLayout->setContentsMargins(15, 0, 10, 0);
    titleLayout->setSpacing(0);

    menuWidget = new QWidget(titleWidget);
    menuWidget->setObjectName(QStringLiteral("menuRow"));
    QHBoxLayout* menuLayout = boxLayout(10, 0, 10, 0, 10);
    menuWidget->setLayout(menuLayout);
    for (const MenuButton& made : menu) {
        *made.button = Button::makeSingleToolButton(made.text, made.toolTip, QSize(100, 24), font(13), menuWidget);
        (*made.button)->setObjectName(QString::fromLatin1(made.objectName));
        menuLayout->addWidget(*made.button, 0, Qt::AlignRight | Qt::AlignVCenter);
        connect(*made.button, &QPushButton::clicked, this, made.slot);
    }
    // Elsewhere windowButtonWidget is not made, which is why updateTheme() tests it for null.
    if (SystemService::getOSName() == SystemService::Windows) {
        windowButtonWidget = new QWidget(menuWidget);
        windowButtonWidget->setObjectName(QStringLiteral("windowButtons"));
        windowButtonWidget->setFixedHeight(windowButtonHeight);
        QHBoxLayout* buttons = boxLayout(10, 0, 0, 0, 10);
        windowButtonWidget->setLayout(buttons);
        // The stretch takes up the free width and pushes the window buttons to the right edge.
        buttons->addStretch();
        buttons->addWidget(windowService->makeWinWindowsManger());
        menuLayout->addWidget(windowButtonWidget);
    }
    // Six buttons 100 wide, five gaps of 10 and the side margins of 10 take 670 of the 750. A
    // seventh button of that width would need 780, so the width has to grow with the table.
    menuWidget->setFixedSize(750, menuHeight - 1);

    QHBoxLayout* row = boxLayout(0, 0, 0, 0, 10);
    QHBoxLayout* logoBox = boxLayout(0, 0, 0, 0, 5);
    logoBox->addWidget(logoLabel);
    row->addLayout(logoBox);
    row->addWidget(messageWidget);
    row->addWidget(menuWidget);
    titleLayout->addLayout(row, 0, 0);
    return titleWidget;
}

// Can run again after the first time, and sets every sheet anew. The sheet of titleWidget applies
// to the widgets inside it too, so the parts that should not repeat its bottom line get sheets of
// their own, which win over the parent's.
void TitleUIService::updateTheme() {
    // get() waits if the thread is still drawing. The thread delivers a QImage and the pixmap is
    // made only here, because pixmaps belong to the UI thread. valid() skips the step when there
    // is no picture to take.
    if (logo.valid()) logoLabel->setPixmap(QPixmap::fromImage(logo.get()));
    // The two sheets differ only in the top corners: square on the Mac, rounded by 5 pixels
    // elsewhere.
    if (SystemService::getOSName() == SystemService::MAC)
        titleWidget->setStyleSheet(QStringLiteral(
            " QWidget {  background:#eff1f4; border-radius: 0px; border-top-left-radius: 0px; border-top-right-radius: "
            "0px; border-top:0px; border-bottom:1px solid #d7d7d7; } "));
    else
        titleWidget->setStyleSheet(QStringLiteral(
            " QWidget {  background:#eff1f4; border-radius: 0px;  border-top-left-radius: 5px; "
            "border-top-right-radius: 5px;  border-top:0px; border-bottom:1px solid #d7d7d7; } "));
    if (windowButtonWidget != nullptr)
        windowButtonWidget->setStyleSheet(QStringLiteral(" QWidget {  background:#eff1f4; border: 0px;} "));
    menuWidget->setStyleSheet(QStringLiteral(" QWidget {   border: 0px;  border-radius:0px; } "));
    logoLabel->setStyleSheet(QStringLiteral(" QLabel {  border:0px;  border-radius:0px; } "));
    const QString menuStyle = QStringLiteral(
        " QPushButton { background:#F6F6F6; color:#0B112A; border-radius:2px; border: 1px solid #D5D5D5; } "
        "QPushButton::hover { background:#F6F6F6; color:#00C459; border-radius:2px; border: 1px solid #2EBE60 } ");
    for (Button* button :
         {clearCacheButton, syncButton, feedBackButton, upGradeLogButton, supportButton, functionButton})
        button->setStyleSheet(menuStyle);
}

// Marks the function button by giving it a green caption and border even when the mouse is not
// over it. updateTheme() writes the plain sheet over this one, so the mark lasts only when this
// call comes after it.
void TitleUIService::toUnLogin() {
    functionButton->setStyleSheet(QStringLiteral(
        " QPushButton { background:#F6F6F6; color:#2EBE60; border-radius:2px; border: 1px solid #2EBE60; } "
        "QPushButton::hover { background:#F6F6F6; color:#00C459; border-radius:2px; border: 1px solid #2EBE60 } "));
}

void TitleUIService::toLogin() {}

// The source is kept and asked again at each cache clear, so it must stay callable as long as this
// object can be clicked.
void TitleUIService::setOpenBookIds(std::function<QList<long long>()> source) { openBookIds = std::move(source); }

void TitleUIService::makeMessageParts() {
    // messageButton doubles as the sign that the parts exist; a second run would add a second set
    // to the same grid cells.
    if (messageButton) return;
    // The cast is unchecked: it relies on initTitleWidget() having given the row a QGridLayout.
    auto* messageLayout = static_cast<QGridLayout*>(messageWidget->layout());
    speakerLabel = new QLabel(messageWidget);
    speakerLabel->setFixedSize(10, 10);
    speakerLabel->setPixmap(
        PixmapService::makeScaledPixmap(QStringLiteral(":/apppic/apppic/messageSpeaker.png"), QSize(10, 10)));
    messageLayout->addWidget(speakerLabel, 0, 0, Qt::AlignVCenter);
    messageButton = new Button(messageWidget);
    messageButton->setObjectName(QStringLiteral("messageButton"));
    messageButton->setStyleSheet(QStringLiteral(" QPushButton {  border:0px;  color:#FFF; } "));
    messageLayout->addWidget(messageButton, 0, 1, Qt::AlignLeft);
    connect(messageButton, &QPushButton::clicked, this, &TitleUIService::showMessageWeb);
    closeButton = Button::makeToolButton(QSize(10, 10), QStringLiteral("messageClose"), QString(), messageWidget);
    closeButton.label->setPixmap(
        PixmapService::makeScaledPixmap(QStringLiteral(":/apppic/apppic/messageClose.png"), QSize(10, 10)));
    messageLayout->addWidget(closeButton.button, 0, 2);
    connect(closeButton.button, &QPushButton::clicked, this, &TitleUIService::hideMessage);
}

void TitleUIService::showMessage() {
    // The row's look first: the parts are then polished once, in it.
    messageWidget->setStyleSheet(QStringLiteral(" QWidget { background:#FA7F00;  border:0px;  border-radius:10px; } "));
    makeMessageParts();
    // Needed from the second message on, since hideMessage() hid each part by itself.
    messageButton->show();
    speakerLabel->show();
    closeButton.button->show();
}

// Hides the parts but keeps them for the next message. The row widget itself stays in the layout,
// only without its orange background.
void TitleUIService::hideMessage() {
    if (messageButton) {
        messageButton->hide();
        speakerLabel->hide();
        closeButton.button->hide();
    }
    messageWidget->setStyleSheet(
        QStringLiteral(" QWidget { background:transparent;  border:0px;  border-radius:10px; } "));
}

// Opens the notice link of the current user, read at the click. An empty link does nothing, and a
// refused one is logged without its text.
void TitleUIService::showMessageWeb() {
    const QString link = hub->getUser()->noticeUrl;
    if (link.isEmpty()) return;
    const QUrl url(link, QUrl::StrictMode);
    // A message page comes from the server: only the site's own web pages open.
    if (!SiteAddress::isOnSite(url)) {
        qWarning() << "TitleUIService::showMessageWeb: refused a message link that is not a page of the site";
        return;
    }
    QDesktopServices::openUrl(url);
}

// path is the page's path on the site and query its query without the question mark: "/log.html"
// with "type=win" opens a URL ending in /log.html?type=win. An empty query leaves the URL as
// SiteAddress gave it.
void TitleUIService::openPage(const QString& path, const QString& query) {
    QUrl url = SiteAddress::page(path);
    if (url.isEmpty()) {
        qWarning() << "TitleUIService: no web site address is set";
        return;
    }
    if (!query.isEmpty()) url.setQuery(query);
    QDesktopServices::openUrl(url);
}

void TitleUIService::showReaderWeb() { openPage(QStringLiteral("/")); }

void TitleUIService::showDownloadWeb() { openPage(QStringLiteral("/xiazai.html")); }

void TitleUIService::showUpGradeLogPage() {
    const bool windows = SystemService::getOSName() == SystemService::Windows;
    // Every system other than Windows asks for the mac log.
    openPage(QStringLiteral("/log.html"), windows ? QStringLiteral("type=win") : QStringLiteral("type=mac"));
}

void TitleUIService::showFeedBack() { hub->showFeedBackDialog(); }

void TitleUIService::manualSynData() {
    // Without a login no sync is started; the user is asked to log in instead.
    if (hub->getUser()->userId == User::NoneLoginUserId) {
        hub->showMessage(QStringLiteral("请您先登录!!"));
        return;
    }
    // The hub shows the loading indicator while the sync runs.
    hub->syncData();
}

void TitleUIService::showFunction() {
    hub->setRightWidgetVisible(false);
    hub->showUserFileShelf();
}

// Turns the ids of the open books into file paths for ParseCacheCleaner. openBookIds must be set,
// as calling an empty std::function throws; clearCache() checks that first.
QStringList TitleUIService::openBookPaths() {
    QStringList paths;
    for (const long long id : openBookIds()) {
        const FileEntity* book = FileUIService::FileEBookMap->value(static_cast<int>(id));
        // The guest map is asked only when the first map has no book for the id, so an id present
        // in both takes the first map's book. An id without a book or a path adds nothing.
        if (book == nullptr) book = FileUIService::GuestBookMap->value(static_cast<int>(id));
        const QString path = book != nullptr ? FileUIService::libraryFilePath(book) : QString();
        if (!path.isEmpty()) paths.append(path);
    }
    return paths;
}

// Gives exactly one message for each click: books open, folder refused, entries left over, or
// done. Leftover entries are reported ahead of kept ones, so the note about kept caches appears
// only when nothing failed.
void TitleUIService::clearCache() {
    // Without the list of open books, their caches could vanish under them.
    if (!openBookIds && hub->existOpenedFile()) {
        hub->showMessage(QStringLiteral("请先关闭正在阅读的图书, 再清除缓存"));
        return;
    }
    // The list is empty without a source only when the hub reports no opened file, as the test
    // above has returned otherwise.
    const QStringList kept = openBookIds ? openBookPaths() : QStringList();
    const ParseCacheCleaner::Result result =
        ParseCacheCleaner::clear(AppConfigService::getBasePath(), appService->getDataPath(), kept);
    if (result.refused) {
        hub->showMessage(QStringLiteral("缓存目录不可用, 没有清除"));
        return;
    }
    if (!result.failed.isEmpty()) {
        // Seven failures give five names and a line of dots; exactly five give five names and no
        // dots.
        QStringList listed = result.failed.mid(0, ListedFailures);
        if (result.failed.size() > ListedFailures) listed.append(QStringLiteral("..."));
        hub->showMessage(QStringLiteral("以下缓存没有清除:\n") + listed.join(QLatin1Char('\n')));
        return;
    }
    // kept counts entries of the cache folder, not books: one open book can account for several,
    // so the message gives no number.
    hub->showMessage(result.kept > 0 ? QStringLiteral("清除完成!!\n正在阅读的图书的缓存已保留")
                                     : QStringLiteral("清除完成!!"));
}

// Builds a new dialog content at each call, with one row for each support contact, and hands it to
// the hub to show.
void TitleUIService::showTechnologyHelp() {
    const QString fontName = hub->getFontName();
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("technologyHelp"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Captures by reference, which holds because it is called only before this method returns; the
    // click is connected to the slot, not to the lambda. Returns the copy button so that its
    // caption can change later.
    const auto addRow = [&](const QString& caption, const QString& key, void (TitleUIService::*slot)()) {
        QHBoxLayout* row = boxLayout(0, 0, 0, 0, 0);
        auto* label = new QLabel;
        // The text comes from the settings, and plain text keeps any markup in it from being
        // rendered.
        label->setTextFormat(Qt::PlainText);
        QFont labelFont;
        if (!fontName.isEmpty()) labelFont.setFamily(fontName);
        labelFont.setPixelSize(15);
        label->setFont(labelFont);
        label->setAlignment(Qt::AlignLeft);
        label->setStyleSheet(QStringLiteral("QLabel {  color:#212121; }"));
        label->setText(caption + AppSetting::text(key));
        QFont buttonFont;
        buttonFont.setPixelSize(10);
        Button* copy = Button::makeSingleToolButton(Copy, QString(), QSize(40, 20), buttonFont);
        copy->setStyleSheet(QStringLiteral(
            " QPushButton { background:transparent; color:#0B112A; border-radius:2px; border: 0px solid #D5D5D5; }"));
        connect(copy, &QPushButton::clicked, this, slot);
        row->addWidget(label);
        row->addWidget(copy);
        row->addStretch();
        // The label and button were made without a parent; joining the layout of content gives
        // them one.
        layout->addLayout(row);
        return copy;
    };
    // Opening the dialog again points both members at the new buttons, so markCopied() works on
    // the latest dialog.
    copyQQButton = addRow(QStringLiteral("QQ客服 : "), SupportQQKey, &TitleUIService::copyQQ);
    copyQQGroupButton = addRow(QStringLiteral("交流群 : "), SupportQQGroupKey, &TitleUIService::copyQQGroup);
    hub->showMessage(content);
}

void TitleUIService::copyQQ() {
    // Read from the settings rather than from the label, whose text also holds the caption.
    SystemService::copy(AppSetting::text(SupportQQKey));
    markCopied(copyQQButton);
}

void TitleUIService::copyQQGroup() {
    SystemService::copy(AppSetting::text(SupportQQGroupKey));
    markCopied(copyQQGroupButton);
}

// The clipboard holds one text at a time, so at most one button says it was copied: after the
// first contact and then the second, the first button is back to its usual caption. A null button
// is skipped.
void TitleUIService::markCopied(Button* copied) {
    for (Button* button : {copyQQButton.data(), copyQQGroupButton.data()})
        if (button != nullptr) button->setText(button == copied ? Copied : Copy);
}
