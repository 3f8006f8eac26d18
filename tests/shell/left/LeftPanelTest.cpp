/*
 * Drives the left panel through its public calls and button clicks, then checks the widgets, the
 * calls recorded by the hub, the requests that reached the local server, and the dialogs and pages
 * that were opened. Tests set hub.user or the cached categories first and then call the panel
 * method that reads them. The last two tests count style polishes instead, up to and after the
 * window's first show.
 */
#include "shell/settings/SiteAddress.h"
#include "tests/shell/PolishCount.h"
#include "tests/shell/left/LeftPanelFixture.h"

#include <QClipboard>
#include <QCursor>
#include <QDialog>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QUrlQuery>

#include <memory>

using LeftPanelTest = LeftPanelFixture;

TEST_F(LeftPanelTest, StorageFiguresInWholeMebibytes) {
    constexpr qint64 MiB = 1024 * 1024;
    struct Case {
        qint64 used;
        qint64 total;
        const char* text;
        int barMaximum;
        int barValue;
    };
    // The unit follows the total: 1023 MiB still reads in M, while 1024 MiB switches both figures
    // to G with two decimals, so 512 / 1024 gives 0.50. The bar stays in whole MiB either way. One
    // byte short of a MiB counts as 0, and a zero total must give an empty bar with a maximum of
    // 0.
    const Case cases[] = {
        {300 * MiB, 1023 * MiB, "300/1023M", 1023, 300},
        {512 * MiB, 1024 * MiB, "0.50/1.00G", 1024, 512},
        {1536 * MiB, 10240 * MiB, "1.50/10.00G", 10240, 1536},
        {0, 0, "0/0M", 0, 0},
        {MiB - 1, 5 * MiB, "0/5M", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        hub.user.usedSize = c.used;
        hub.user.totalSize = c.total;
        // Changing hub.user does not touch the labels; this call does. No toLoginUI comes before
        // it, so it must also see to it that storeLabel and storeBar exist.
        panel->updateUserStoreInfo();
        EXPECT_EQ(part<QLabel>("storeLabel")->text(), QString::fromLatin1(c.text));
        EXPECT_EQ(part<QProgressBar>("storeBar")->minimum(), 0);
        EXPECT_EQ(part<QProgressBar>("storeBar")->maximum(), c.barMaximum);
        EXPECT_EQ(part<QProgressBar>("storeBar")->value(), c.barValue);
    }
}

TEST_F(LeftPanelTest, MembershipTextByMemberId) {
    // Only 3 and 2 have texts of their own. The ids 0 and 4, on either side of the known range,
    // must fall back to the same text as 1.
    const std::pair<int, QString> cases[] = {{3, QStringLiteral("金牌会员使用中")},
                                             {2, QStringLiteral("标准会员使用中")},
                                             {1, QStringLiteral("免费会员使用中")},
                                             {0, QStringLiteral("免费会员使用中")},
                                             {4, QStringLiteral("免费会员使用中")}};
    for (const auto& [memberId, text] : cases) {
        hub.user.memberId = memberId;
        panel->updateUserMember();
        EXPECT_EQ(part<QLabel>("memberLabel")->text(), text) << memberId;
    }
}

// Before the user's data is read the panel shows the guest's parts only:
// the signed-in parts are not even made before the first sign-in, as the
// window's first show would polish them, shown or not.
TEST_F(LeftPanelTest, UntilTheUserIsKnownOnlyTheGuestsPartsShow) {
    splitter.show();
    panel->toUnLoginUI();
    panel->clear();
    for (const char* name : {"loginButton", "reportButton", "invitButton"}) EXPECT_TRUE(shown(name)) << name;
    // Looks the parts up directly, because shown() would dereference the null pointer that is
    // expected here.
    for (const char* name : {"nameLabel", "memberLabel", "upgradeButton", "storeBar", "storeLabel", "recentEntry",
                             "defaultEntry", "addCategoryButton", "exitIndicator", "categoryTree", "categoryNameEdit"})
        EXPECT_EQ(left->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    // With no category tree made yet, the current category must still have an answer, and that is
    // -1.
    EXPECT_EQ(panel->getCurrentCategoryId(), -1);

    panel->toLoginUI();
    EXPECT_TRUE(shown("categoryTree"));
    // The name editor is made together with the signed-in parts but stays hidden at sign-in.
    EXPECT_FALSE(editor()->isVisible());
}

TEST_F(LeftPanelTest, SignedInAndGuestLayouts) {
    // A nick name is outside text: it never renders as markup.
    hub.user.nickName = QStringLiteral("<b>读者</b>");
    panel->toLoginUI();
    EXPECT_EQ(part("userBlock")->height(), 130);
    EXPECT_EQ(part<QLabel>("nameLabel")->text(), QStringLiteral("<b>读者</b>"));
    EXPECT_EQ(part<QLabel>("nameLabel")->textFormat(), Qt::PlainText);
    for (const char* name : {"nameLabel", "memberLabel", "upgradeButton", "storeBar", "storeLabel", "recentEntry",
                             "defaultEntry", "categoryTree", "addCategoryButton", "exitIndicator", "reportButton",
                             "invitButton"})
        EXPECT_TRUE(shown(name)) << name;
    EXPECT_FALSE(shown("loginButton"));

    // Going back to the guest layout hides the signed-in parts and keeps the objects: shown()
    // below needs each of them to exist. This differs from a panel that has never seen a sign-in,
    // where they are missing.
    panel->toUnLoginUI();
    EXPECT_EQ(part("userBlock")->height(), 110);
    for (const char* name : {"loginButton", "reportButton", "invitButton"}) EXPECT_TRUE(shown(name)) << name;
    for (const char* name : {"nameLabel", "memberLabel", "upgradeButton", "storeBar", "storeLabel", "recentEntry",
                             "defaultEntry", "categoryTree", "addCategoryButton", "exitIndicator"})
        EXPECT_FALSE(shown(name)) << name;

    part<QPushButton>("loginButton")->click();
    EXPECT_EQ(count("showLoginDialog"), 1);
}

TEST_F(LeftPanelTest, EntrySelectionClearsTheTreeAndHoverKeepsTheSelection) {
    // Cached before toLoginUI, so that the tree has this category as its first top-level item when
    // the test selects it.
    cacheCategory(7, -1, QStringLiteral("小说"));
    panel->toLoginUI();
    auto* tree = part<TreeWidget>("categoryTree");
    tree->setCurrentItem(tree->topLevelItem(0));
    ASSERT_EQ(panel->getCurrentCategoryId(), 7);

    // Tree and entries share one selection: clicking an entry must drop the tree's current item as
    // well as the other entry's highlight.
    part<QPushButton>("recentEntry")->click();
    EXPECT_EQ(tree->currentItem(), nullptr);
    EXPECT_TRUE(panel->recentReadISSelected());
    EXPECT_FALSE(panel->defaultCategoryISSelected());
    EXPECT_TRUE(highlighted("recentEntry"));
    EXPECT_FALSE(highlighted("defaultEntry"));
    EXPECT_EQ(count("showUserRecentBookShelf"), 1);

    // Leaving the selected entry keeps its look; the other loses its hover look.
    emit entryLabel("recentEntry")->leave(QString(), 0, nullptr, nullptr);
    EXPECT_TRUE(highlighted("recentEntry"));
    // Hover is played by emitting the label's own signals, so the real mouse position has no part
    // in it. For a moment both entries are highlighted, one by selection and one by hover, and
    // only the hovered one may lose its look on leave.
    emit entryLabel("defaultEntry")->enter(QString(), 0, nullptr, nullptr);
    EXPECT_TRUE(highlighted("defaultEntry"));
    emit entryLabel("defaultEntry")->leave(QString(), 0, nullptr, nullptr);
    EXPECT_FALSE(highlighted("defaultEntry"));

    part<QPushButton>("defaultEntry")->click();
    EXPECT_TRUE(panel->defaultCategoryISSelected());
    EXPECT_FALSE(panel->recentReadISSelected());
    EXPECT_TRUE(highlighted("defaultEntry"));
    EXPECT_FALSE(highlighted("recentEntry"));
    EXPECT_EQ(count("showDefaultCategoryBooks"), 1);

    // Setting the flag from code must move the selection just as a click does, clearing the
    // default entry.
    panel->setRecentReadSelected(true);
    EXPECT_FALSE(panel->defaultCategoryISSelected());
    EXPECT_TRUE(highlighted("recentEntry"));
    // The hub's fixed answers.
    EXPECT_EQ(panel->getDefautCategoryId(), -2);
}

TEST_F(LeftPanelTest, GuestCheckInAndInvitationAskForSignInAndSendNothing) {
    signOut();
    part<QPushButton>("reportButton")->click();
    part<QPushButton>("invitButton")->click();
    EXPECT_EQ(messages(), (QStringList{QStringLiteral("登录/注册后才可以签到"),
                                       QStringLiteral("登录/注册后可以邀请好友\n\n 邀请好友注册, 获取更多云端存储空间 !! ")}));
    // The filter drops other hub calls and keeps the order, which shows that each click gives its
    // message first and then the sign-in dialog.
    EXPECT_EQ(hub.names().filter(QRegularExpression("showMessage|showLoginDialog")),
              (QStringList{"showMessage", "showLoginDialog", "showMessage", "showLoginDialog"}));
    EXPECT_EQ(requests("/api/user/v1/dailyClick"), 0);
    EXPECT_TRUE(presenter.shown.isEmpty());
}

TEST_F(LeftPanelTest, CheckInShowsThePictureWithTheServersPlainMessage) {
    // Clicks once and returns the text shown beside the picture. The hub's record keeps growing,
    // so the wait is for one more message than before the click, not for any message. The checks
    // inside are EXPECT ones because an ASSERT cannot return from a function that gives back a
    // value.
    const auto checkIn = [this]() -> QString {
        const int before = hub.callsOf(QStringLiteral("showMessage")).size();
        part<QPushButton>("reportButton")->click();
        EXPECT_TRUE(waitFor([&] { return hub.callsOf(QStringLiteral("showMessage")).size() > before; }));
        // Takes ownership of the shown widget, so it is deleted when the lambda returns; the text
        // leaves as a QString of its own.
        std::unique_ptr<QWidget> content(takeShownWidget());
        if (!content) return QStringLiteral("(no picture)");
        const QList<QLabel*> labels = content->findChildren<QLabel*>();
        EXPECT_EQ(labels.size(), 2);
        EXPECT_FALSE(labels.value(0)->pixmap(Qt::ReturnByValue).isNull());
        EXPECT_EQ(labels.value(1)->textFormat(), Qt::PlainText);
        return labels.value(1)->text();
    };
    EXPECT_EQ(checkIn(), QStringLiteral("签到成功，获得10M云空间"));
    EXPECT_GT(UserService::USER->totalSize, 0);
    // The second click gets a different answer from the same server, so the order of these two
    // calls matters.
    EXPECT_EQ(checkIn(), QStringLiteral("今天已经签到过了"));

    // From here the reply is scripted with markup in its message. The label must give it back
    // character for character, as plain text.
    reply("/api/user/v1/dailyClick", R"({"success":false,"msg":"<img src='file:///etc/passwd'>"})");
    EXPECT_EQ(checkIn(), QStringLiteral("<img src='file:///etc/passwd'>"));

    server->scriptFault("/api/user/v1/dailyClick", standin::Fault::status(500, "签到失败"));
    // A failed status is not put through checkIn, which expects a picture with two labels; here it
    // is enough that the server's text turns up among the messages.
    part<QPushButton>("reportButton")->click();
    ASSERT_TRUE(waitFor([&] { return messages().contains(QStringLiteral("签到失败")); }));
}

TEST_F(LeftPanelTest, InvitationPutsTheFullPictureOnTheClipboard) {
    hub.user.inviteDesc = QStringLiteral("邀请好友, 各得 100M");
    // Emptied first, so an image found afterwards can only come from this click.
    QGuiApplication::clipboard()->clear();
    QSize shownSize;
    // The picture's size is read while the dialog is being presented, since the test holds no
    // dialog to ask once the click has returned.
    presenter.onDialog = [&](QDialog* dialog) {
        if (auto* picture = dialog->findChild<QLabel*>(QStringLiteral("invitImage"))) shownSize = picture->pixmap(Qt::ReturnByValue).size();
        return QDialog::Accepted;
    };
    part<QPushButton>("invitButton")->click();

    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_TRUE(presenter.shown[0].text.contains(QStringLiteral("邀请好友, 各得 100M\n\n图片已复制，发给好友一起阅读 ")));
    const QImage copied = QGuiApplication::clipboard()->image();
    const QImage background(QStringLiteral(":/reader/reader/invt.png"));
    ASSERT_FALSE(background.isNull());
    // The copied picture is as wide as the background and 260 pixels taller. The dialog shows it
    // at a third of that size in whole pixels, while the clipboard keeps the full one.
    EXPECT_EQ(copied.size(), QSize(background.width(), background.height() + 260));
    EXPECT_EQ(shownSize, QSize(copied.width() / 3, copied.height() / 3));
}

TEST_F(LeftPanelTest, StoragePageCarriesTheWebTokenOnlyToASafeSite) {
    hub.user.webToken = QStringLiteral("web-token-1");
    // The stand-in's site is plain http on this machine.
    setAppSetting(SiteAddress::SiteBaseUrlKey, QString::fromStdString(server->siteBase()));
    panel->toLoginUI();
    part<QPushButton>("upgradeButton")->click();
    ASSERT_EQ(browser.urls.size(), 1);
    EXPECT_EQ(browser.urls[0].path(), QUrl(QString::fromStdString(server->siteBase())).path() + "/cloud_storage.html");
    EXPECT_EQ(QUrlQuery(browser.urls[0]).queryItemValue(QStringLiteral("ut")), QStringLiteral("web-token-1"));

    setAppSetting(SiteAddress::SiteBaseUrlKey, QStringLiteral("https://site.example/"));
    part<QPushButton>("upgradeButton")->click();
    ASSERT_EQ(browser.urls.size(), 2);
    EXPECT_EQ(browser.urls[1].toString(), QStringLiteral("https://site.example/cloud_storage.html?ut=web-token-1"));

    // Plain http to another machine would show the token to the network.
    setAppSetting(SiteAddress::SiteBaseUrlKey, QStringLiteral("http://site.example"));
    part<QPushButton>("upgradeButton")->click();
    // The count stays at 2: the page is not opened at all, instead of being opened without its ut
    // value.
    EXPECT_EQ(browser.urls.size(), 2);
}

TEST_F(LeftPanelTest, ExitIndicatorAndAddCategoryHint) {
    panel->toLoginUI();
    part<QPushButton>("exitIndicator")->click();
    ASSERT_EQ(count("exitUser"), 1);
    // The point handed to the hub is 60 left of the cursor and 10 below it. click() does not move
    // the mouse, so reading the cursor afterwards gives the same base.
    EXPECT_EQ(hub.callsOf("exitUser")[0].arguments[0].toPoint(), QCursor::pos() + QPoint(-60, 10));

    part<QPushButton>("addCategoryButton")->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("左边空白区点右键，创建分类")});
    // The button only explains how to add a category; it must not create one.
    EXPECT_TRUE(CategoryUIService::CategoryMap->isEmpty());
}

// Each part is styled once: one restyled after it was put in the panel would
// be polished again with all it holds.
class LeftPanelStyleTest : public LeftPanelFixture {
protected:
    // As a member it is in place before SetUp runs, so the polishes made while the panel is being
    // built are counted too.
    PolishCount::Installed polishes;
};

TEST_F(LeftPanelStyleTest, EveryPartIsPolishedOnceUpToItsFirstShow) {
    splitter.resize(300, 700);
    splitter.show();
    // Shows that the counter saw this panel; without it, the empty result below could also mean
    // that nothing was counted.
    EXPECT_GT(polishes->counts.value(part("loginButton")), 0);
    // The result is text, empty when no part was polished again, so a failure prints what was
    // found.
    EXPECT_EQ(polishes->polishedAgain(left), "");
}

// A sign-in before the window's first show (a signed-in user's start) or
// after it (a guest signing in) makes its parts in their look.
TEST_F(LeftPanelStyleTest, SignedInPartsArePolishedOnce) {
    for (bool beforeShow : {true, false}) {
        SCOPED_TRACE(beforeShow);
        // The first case's widgets are gone, and new ones may take their
        // addresses: each case counts its own.
        polishes->counts.clear();
        // Each case needs a service that has never signed in, because the parts are made at the
        // first sign-in and kept afterwards. The fixture's own panel is left alone.
        LeftUIService signedIn(builder.appService(), &hub);
        QSplitter window;
        QWidget* panelWidget = signedIn.initLeftWidget(&window);
        signedIn.updateTheme();
        window.resize(300, 700);
        if (beforeShow) signedIn.toLoginUI();
        window.show();
        if (!beforeShow) signedIn.toLoginUI();
        // This label exists only once toLoginUI has run, so its count proves that the signed-in
        // parts were polished in both orders.
        EXPECT_GT(polishes->counts.value(find<QWidget>(panelWidget, "nameLabel")), 0);
        EXPECT_EQ(polishes->polishedAgain(panelWidget), "");
    }
}
