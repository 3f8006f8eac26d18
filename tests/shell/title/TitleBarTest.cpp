/*
 * Works the title bar as a user does: it builds the bar, clicks buttons found by object name and
 * checks the texts, the calls the hub recorded, the addresses given to the browser, the clipboard
 * and the files left in the cache folder. The bar is built by each case and not in SetUp, so that
 * settings and the system's name can be put in place first. The service makes the widget, but the
 * fixture deletes it unless a frame has become its parent. Two helpers make and remove a chain of
 * folders that clearing the cache cannot fully delete.
 */
#include "app/foundation/config/AppPaths.h"
#include "app/foundation/widget/Button.h"
#include "shell/settings/SiteAddress.h"
#include "shell/title/TitleUIService.h"
#include "tests/shell/PanelFixture.h"
#include "tests/shell/PolishCount.h"
#include "tests/support/qt/OSNameOverride.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

namespace {

// Makes a chain of folders whose full path is longer than the system
// allows for one path, so nothing can remove its deepest entries by path.
void makeTooDeep(const QString& folder) {
    // Each name of 200 characters is within the usual limit of 255, but 25 of them make 5000, more
    // than the 4096 that Linux allows for a path. Each level is therefore made relative to the
    // descriptor of the one above.
    const std::string name(200, 'd');
    int fd = open(QFile::encodeName(folder).constData(), O_DIRECTORY | O_RDONLY);
    for (int level = 0; level < 25 && fd >= 0; ++level) {
        mkdirat(fd, name.c_str(), 0700);
        // The next folder is opened through the current descriptor, so that one may be closed only
        // afterwards. If opening fails, fd becomes negative and the loop ends.
        const int next = openat(fd, name.c_str(), O_DIRECTORY | O_RDONLY);
        close(fd);
        fd = next;
    }
    if (fd >= 0) {
        // A file at the bottom keeps the deepest folder from being empty, so it cannot simply be
        // removed as a folder either.
        const int file = openat(fd, "block.cache", O_CREAT | O_WRONLY, 0600);
        if (file >= 0) close(file);
        close(fd);
    }
}

// Removes such a chain again, one level at a time.
void removeTooDeep(int parent, const char* name) {
    // O_NOFOLLOW keeps the removal inside the chain: a link fails to open here and is itself
    // unlinked below, while its target is left alone.
    const int fd = openat(parent, name, O_DIRECTORY | O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        // This also ends the recursion: under the deepest folder there is no further child, so the
        // open fails, the unlink finds nothing and its result is ignored.
        unlinkat(parent, name, 0);
        return;
    }
    const std::string child(200, 'd');
    // A folder can be removed only when empty, so the child goes first, then the file, then the
    // folder itself through its parent. One descriptor per level stays open on the way down, which
    // is fine for a chain of this length.
    removeTooDeep(fd, child.c_str());
    unlinkat(fd, "block.cache", 0);
    close(fd);
    unlinkat(parent, name, AT_REMOVEDIR);
}

}  // namespace

// Holds the bar under test together with its service and a main window for the hub. Cases call
// build() after their settings are made, then reach the parts by object name.
class TitleBarTest : public PanelFixture {
protected:
    QWidget mainWindow;
    std::unique_ptr<TitleUIService> title;
    QWidget* bar = nullptr;

    void SetUp() override {
        PanelFixture::SetUp();
        hub.mainWindow = &mainWindow;
        // This has to name the same folder as cacheFolder() below, where the cases put their
        // files.
        AppPaths::setBookCachePath(QStringLiteral("/reader/bookdata/"));
    }
    // Without a frame the bar has no parent and TearDown deletes it. The pointer is overwritten
    // without deleting the old bar, so a case that builds again deletes that one first.
    void build(QWidget* frame = nullptr) {
        title = std::make_unique<TitleUIService>(50, builder.appService(), &hub);
        bar = title->initTitleWidget(frame);
        title->updateTheme();
    }
    void TearDown() override {
        // The widget goes before its service, and both go before the base fixture takes down what
        // they use. A null bar is fine here, for cases whose frame has already deleted it.
        delete bar;
        title.reset();
        PanelFixture::TearDown();
    }
    template <typename T = QWidget>
    T* part(const char* name) const {
        return find<T>(bar, name);
    }
    void press(const char* button) { part<QPushButton>(button)->click(); }
    QString cacheFolder() const { return AppPaths::basePath() + QStringLiteral("/reader/bookdata"); }
};

TEST_F(TitleBarTest, MenuRowAndWindowButtonsPerSystem) {
    for (const char* system : {"WINDOWS", "MAC", "UnKnow"}) {
        SCOPED_TRACE(system);
        // The override lasts for one turn of the loop and has to be in place before build(), since
        // the layout depends on the system.
        OSNameOverride name{QString::fromLatin1(system)};
        delete bar;
        build();
        const bool windows = QString::fromLatin1(system) == QLatin1String("WINDOWS");
        EXPECT_EQ(part("menuRow")->size(), windows ? QSize(750, 31) : QSize(750, 49));
        EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("windowButtons")) != nullptr, windows);
        EXPECT_EQ(bar->height(), 50);
        // The unknown system is a mixture: it has the tall row and no window buttons, as on MAC,
        // but the rounded corner, as on WINDOWS.
        EXPECT_EQ(bar->styleSheet().contains(QStringLiteral("border-top-left-radius: 5px")),
                  QString::fromLatin1(system) != QLatin1String("MAC"));
    }
    // The loop leaves the bar of the last system standing, and the texts are read from that one.
    const QStringList expected{"清除缓存", "数据同步", "意见反馈", "升级日志", "技术支持", "功能介绍"};
    QStringList texts;
    for (const char* button : {"clearCache", "syncData", "feedBack", "upGradeLog", "support", "function"})
        texts.append(part<QPushButton>(button)->text());
    EXPECT_EQ(texts, expected);
    EXPECT_FALSE(part<QLabel>("logoLabel")->pixmap(Qt::ReturnByValue).isNull());
}

// Built in a styled frame as the hub places it, each part is styled once: one
// restyled after it was put in the frame would be polished again.
TEST_F(TitleBarTest, EveryPartIsPolishedOnceUpToItsFirstShow) {
    // Installed before any widget is made so that no polish is missed, and declared before the
    // frame so that it outlives it.
    PolishCount::Installed polishes;
    QWidget frame;
    frame.setStyleSheet(QStringLiteral("QWidget { background:#EEEEF3; border:0px; }"));
    auto* layout = new QGridLayout(&frame);
    build(&frame);
    layout->addWidget(bar, 0, 0, Qt::AlignTop);
    frame.resize(1200, 50);
    frame.show();
    // Shows that the counter sees the bar's parts at all; without this, an empty result below
    // could mean that nothing was counted.
    EXPECT_GT(polishes->counts.value(part("clearCache")), 0);
    EXPECT_EQ(polishes->polishedAgain(&frame), "");
    // The first message's parts, made once the bar shows, in the row's new look.
    title->showMessage();
    for (const char* name : {"messageButton", "messageClose"}) EXPECT_EQ(polishes->counts.value(part(name)), 1) << name;
    // The frame is the bar's parent and deletes it when the case returns, so TearDown must not
    // delete it a second time.
    bar = nullptr;
}

TEST_F(TitleBarTest, UpgradeLogPagePerSystem) {
    setAppSetting(SiteAddress::SiteBaseUrlKey, QStringLiteral("https://site.example"));
    build();
    // The bar is built once, before the overrides, so the system's name has to be read at the
    // click. Anything but WINDOWS gives the type mac.
    for (const auto& [system, type] : {std::pair<const char*, const char*>{"MAC", "mac"}, {"UnKnow", "mac"},
                                       {"WINDOWS", "win"}}) {
        OSNameOverride name{QString::fromLatin1(system)};
        press("upGradeLog");
        ASSERT_FALSE(browser.urls.isEmpty());
        EXPECT_EQ(browser.urls.last().toString(), QStringLiteral("https://site.example/log.html?type=") + type) << system;
    }
    EXPECT_EQ(browser.urls.size(), 3);
}

TEST_F(TitleBarTest, CopyButtonsSwapTheirTextsAndTheClipboard) {
    setAppSetting(QStringLiteral("supportQQ"), QStringLiteral("800100200"));
    setAppSetting(QStringLiteral("supportQQGroup"), QStringLiteral("700300400"));
    build();
    press("support");
    // The shown box is handed over to the case, which can then destroy it while the service lives
    // on.
    std::unique_ptr<QWidget> box(takeShownWidget());
    ASSERT_TRUE(box);
    // Qt lists direct children in the order they were added, so the index tells the customer
    // service line from the group's.
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->text(), QStringLiteral("QQ客服 : 800100200"));
    EXPECT_EQ(labels[1]->text(), QStringLiteral("交流群 : 700300400"));
    const QList<QPushButton*> copies = box->findChildren<QPushButton*>();
    ASSERT_EQ(copies.size(), 2);

    copies[0]->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("800100200"));
    EXPECT_EQ(copies[0]->text(), QStringLiteral("已复制"));
    copies[1]->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("700300400"));
    EXPECT_EQ(copies[1]->text(), QStringLiteral("已复制"));
    // Only the button clicked last says it has copied; the first one returns to its original text.
    EXPECT_EQ(copies[0]->text(), QStringLiteral("复制"));
    // The box is gone: its buttons are not touched again.
    box.reset();
    // The clipboard held the group's number until now, so finding the other number proves that
    // this call still copies without the box.
    title->copyQQ();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("800100200"));
}

TEST_F(TitleBarTest, SyncFeedbackAndFunctionIntroduction) {
    build();
    press("syncData");
    // The hub shows the loading indicator for the sync it runs.
    EXPECT_EQ(hub.names().filter(QRegularExpression("syncData|startLoading")), (QStringList{"syncData"}));
    press("feedBack");
    EXPECT_EQ(count("showFeedBackDialog"), 1);
    press("function");
    press("function");
    // The second press repeats the same two calls in the same order: the button does not toggle.
    EXPECT_EQ(hub.names().filter(QRegularExpression("setRightWidgetVisible|showUserFileShelf")),
              (QStringList{"setRightWidgetVisible", "showUserFileShelf", "setRightWidgetVisible", "showUserFileShelf"}));

    signOut();
    press("syncData");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("请您先登录!!")});
    // The count is still the one from before signing out, so the press led to the message and not
    // to a sync.
    EXPECT_EQ(count("syncData"), 1);

    title->toUnLogin();
    EXPECT_TRUE(part<QPushButton>("function")->styleSheet().contains(QStringLiteral("color:#2EBE60")));
}

TEST_F(TitleBarTest, MessageLinkOpensOnlyPagesOfTheSite) {
    setAppSetting(SiteAddress::SiteBaseUrlKey, QStringLiteral("https://site.example"));
    build();
    // Made with the first message, not with the bar.
    for (const char* name : {"messageButton", "messageClose"})
        EXPECT_EQ(bar->findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    title->showMessage();
    // The bar itself is never shown in this case, so isVisible() would be false throughout;
    // isVisibleTo() asks whether the button would show along with it.
    EXPECT_TRUE(part("messageButton")->isVisibleTo(bar));
    EXPECT_TRUE(part("messageRow")->styleSheet().contains(QStringLiteral("#FA7F00")));

    // Of the six links two are opened. The empty one, the file, the other host and the ftp address
    // are dropped; http passes although the site is stored with https, and the host is compared
    // without regard to case.
    for (const char* link : {"", "file:///etc/passwd", "https://other.example/notice", "ftp://site.example/notice",
                             "https://site.example/notice?id=3", "http://SITE.example/notice"}) {
        hub.user.noticeUrl = QString::fromLatin1(link);
        press("messageButton");
    }
    EXPECT_EQ(browser.urls, (QList<QUrl>{QUrl(QStringLiteral("https://site.example/notice?id=3")),
                                         QUrl(QStringLiteral("http://SITE.example/notice"))}));
    press("messageClose");
    EXPECT_FALSE(part("messageButton")->isVisibleTo(bar));
}

TEST_F(TitleBarTest, ClearCacheFollowsNoLinkAndKeepsOpenBooks) {
    build();
    QDir cache(cacheFolder());
    ASSERT_TRUE(cache.mkpath(QStringLiteral("old/chapters")));
    // The temporary QFile creates an empty file and closes it at the end of the statement; only
    // the names matter here.
    QFile(cache.filePath(QStringLiteral("old/chapters/1.xhtml"))).open(QIODevice::WriteOnly);
    QFile(cache.filePath(QStringLiteral("a_old.cache"))).open(QIODevice::WriteOnly);
    QFile(cache.filePath(QStringLiteral(".hidden"))).open(QIODevice::WriteOnly);
    // A link out of the cache folder: the folder it names must survive.
    QTemporaryDir outside;
    QFile(outside.filePath(QStringLiteral("precious.txt"))).open(QIODevice::WriteOnly);
    ASSERT_TRUE(QFile::link(outside.path(), cache.filePath(QStringLiteral("escape"))));
    // The book open in a reading window keeps its parse files.
    FileEntity* open = cacheBook(42, QStringLiteral("在读"), 1);
    // The file's base name is what ties the cache to the book: the three names kept below all
    // contain it, whatever their prefix or ending.
    open->bookPath = QStringLiteral("reader/bp//0123456789abcdef0123456789abcdef.epub");
    QFile(AppPaths::basePath() + open->bookPath).open(QIODevice::WriteOnly);
    // Its parse may still be writing a later segment's part.
    for (const char* kept : {"0123456789abcdef0123456789abcdef.p", "a_0123456789abcdef0123456789abcdef.cache",
                             "b_0123456789abcdef0123456789abcdef.cache.part2"})
        QFile(cache.filePath(QString::fromLatin1(kept))).open(QIODevice::WriteOnly);
    // Id 77 has no book cached by this case, so an open id without a known book must not stop the
    // clearing.
    title->setOpenBookIds([] { return QList<long long>{42, 77}; });

    press("clearCache");
    EXPECT_EQ(messages(), QStringList{QStringLiteral("清除完成!!\n正在阅读的图书的缓存已保留")});
    EXPECT_TRUE(QFile::exists(outside.filePath(QStringLiteral("precious.txt"))));
    EXPECT_TRUE(cache.exists());
    // Hidden and System are needed to list .hidden and any broken link too. Gone are old with its
    // subfolder, a_old.cache, .hidden and the link escape, but not the folder the link names.
    EXPECT_EQ(cache.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"0123456789abcdef0123456789abcdef.p", "a_0123456789abcdef0123456789abcdef.cache",
                           "b_0123456789abcdef0123456789abcdef.cache.part2"}));

    // With no book open the kept files go as well, and the message loses its second line.
    title->setOpenBookIds([] { return QList<long long>{}; });
    press("clearCache");
    EXPECT_EQ(messages().last(), QStringLiteral("清除完成!!"));
    EXPECT_TRUE(cache.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
}

TEST_F(TitleBarTest, ClearCacheReportsWhatStayedAndRefusesWhereItIsUnsafe) {
    build();
    QDir cache(cacheFolder());
    // Creates the cache folder itself, as the path is relative to it.
    ASSERT_TRUE(cache.mkpath(QStringLiteral(".")));
    QFile(cache.filePath(QStringLiteral("gone.p"))).open(QIODevice::WriteOnly);
    cache.mkdir(QStringLiteral("deep"));
    makeTooDeep(cache.filePath(QStringLiteral("deep")));
    title->setOpenBookIds([] { return QList<long long>{}; });

    press("clearCache");
    // Only the name directly in the cache folder is reported, not the path down to where the
    // removal failed. The file gone.p is removed all the same, so one failure does not end the
    // run.
    EXPECT_EQ(messages(), QStringList{QStringLiteral("以下缓存没有清除:\ndeep")});
    EXPECT_FALSE(cache.exists(QStringLiteral("gone.p")));
    const int folder = open(QFile::encodeName(cache.path()).constData(), O_DIRECTORY | O_RDONLY);
    // The case takes the chain down itself, since removing the temporary home by path would fail
    // on it just as clearing does.
    removeTooDeep(folder, "deep");
    close(folder);

    // Without a library folder the cache folder would hang off the root.
    const QString base = AppPaths::basePath();
    AppPaths::setBasePath(QString());
    press("clearCache");
    // The base path is static, so it is put back right after the press, before any check.
    AppPaths::setBasePath(base);
    EXPECT_EQ(messages().last(), QStringLiteral("缓存目录不可用, 没有清除"));

    // Without the list of open books, a clear while a window is open is refused.
    title.reset();
    // A new service is needed here, because the old one was given a function for the open books
    // and this part tests the state without one.
    delete bar;
    build();
    // The reader is null on purpose: an entry under an id is enough to count as an open window.
    hub.openedReaders.insert(5, nullptr);
    QFile(cache.filePath(QStringLiteral("stays.p"))).open(QIODevice::WriteOnly);
    press("clearCache");
    EXPECT_EQ(messages().last(), QStringLiteral("请先关闭正在阅读的图书, 再清除缓存"));
    EXPECT_TRUE(cache.exists(QStringLiteral("stays.p")));
}
