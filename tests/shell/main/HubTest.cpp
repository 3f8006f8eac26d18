/*
 * Drives the main window's hub with recording panels, which append the calls they receive to one
 * shared log. A test typically sets what a panel answers, calls the hub and compares the log or
 * the hub's own answer. Geometry and painting are checked on the real widgets, and the account
 * dialogs are really opened and closed from a timer. Tests that depend on background work or
 * signals wait with a time limit, so a missing signal fails instead of hanging.
 */
#include "account/ui/UserMainUIService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/system/FontService.h"
#include "shell/main/AppCommonUIService.h"
#include "shell/main/FunctionIntroduction.h"
#include "shell/main/IntroductionLines.h"
#include "shell/main/ResourceService.h"
#include "shell/start/FirstShow.h"
#include "tests/shell/HubFixture.h"
#include "tests/support/qt/OSNameOverride.h"
#include "tests/support/qt/TextShapings.h"

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// One hub call and the exact log it must leave. An empty list is a check too: the call must reach
// no panel.
struct Forwarding {
    const char* operation;
    std::function<void(LumenaryMainUIService&, FileEntity*)> call;
    QStringList panelCalls;
};

// The introduction panel's texts in the order they are shown: its labels'
// and those of its painted runs of lines.
QStringList introductionTexts(QWidget* panel) {
    QStringList texts;
    // The search goes through all levels below the panel, so texts nested in inner widgets are
    // found as well.
    for (QWidget* child : panel->findChildren<QWidget*>()) {
        if (auto* label = qobject_cast<QLabel*>(child)) texts << label->text();
        // These lines are painted and are not child labels, so their texts have to be asked from
        // the widget that paints them.
        if (auto* run = dynamic_cast<IntroductionLines*>(child)) {
            for (const IntroductionLines::Line& line : run->lines()) texts << line.text;
        }
    }
    return texts;
}

}  // namespace

// Every operation that reaches a panel reaches the right one, with its
// arguments, and nothing else; those that belong to the hub or the account
// service reach no panel.
TEST_F(HubTest, OperationsReachTheirPanel) {
    // The rows share this book, the dialog and the hub, so what one row leaves behind is there for
    // the next: reader 9 is saved with the dialog and removed again by the following row.
    FileEntity book;
    QDialog dialog;
    const std::vector<Forwarding> table = {
        {"existOpenedFile", [](auto& h, auto*) { h.existOpenedFile(); }, {"shelf.existOpenedFile"}},
        {"clear", [](auto& h, auto*) { h.clear(); }, {"left.clear", "shelf.clear"}},
        {"updateUserStoreInfo", [](auto& h, auto*) { h.updateUserStoreInfo(); }, {"left.updateUserStoreInfo"}},
        {"showBookShelf", [](auto& h, auto*) { h.showBookShelf(); }, {}},
        {"guestBooksToLoginUser", [](auto& h, auto*) { h.guestBooksToLoginUser(); }, {"shelf.guestBooksToLoginUser"}},
        {"saveRecentRead", [](auto& h, auto* b) { h.saveRecentRead(b); }, {"left.recentReadISSelected"}},
        {"removeRecentRead", [](auto& h, auto* b) { h.removeRecentRead(b); }, {}},
        {"saveReaderPosition", [](auto& h, auto*) { h.saveReaderPosition(5, 9); }, {}},
        {"setReaderWindows", [](auto& h, auto*) { h.setReaderWindows(9); }, {}},
        {"saveCurrentOpenedReader", [&dialog](auto& h, auto*) { h.saveCurrentOpenedReader(9, &dialog); },
         {"shelf.saveCurrentOpenedReader(9)"}},
        {"removeCurrentOpenedReader", [](auto& h, auto*) { h.removeCurrentOpenedReader(9); },
         {"shelf.removeCurrentOpenedReader(9)"}},
        {"addFilesCommon", [](auto& h, auto*) { h.addFilesCommon({"/a.epub", "/b.txt"}); },
         {"shelf.addFilesCommon(/a.epub|/b.txt)"}},
        {"updateFile", [](auto& h, auto* b) { h.updateFile(b); }, {"shelf.updateFile"}},
        {"updateFileAndShelf", [](auto& h, auto* b) { h.updateFileAndShelf(b); }, {"shelf.updateFileAndShelf"}},
        {"addMindFile", [](auto& h, auto* b) { h.addMindFile(b); }, {"shelf.addMindFile"}},
        {"addMindFile with receiver", [](auto& h, auto* b) { h.addMindFile(b, "1done()", &h); },
         {"shelf.addMindFile(1done())"}},
        {"uploadFile", [](auto& h, auto* b) { h.uploadFile(b); }, {"shelf.uploadFile"}},
        {"getDefautCategoryId", [](auto& h, auto*) { h.getDefautCategoryId(); }, {"left.getDefautCategoryId"}},
        {"recentReadISSelected", [](auto& h, auto*) { h.recentReadISSelected(); }, {"left.recentReadISSelected"}},
        {"defaultCategoryISSelected", [](auto& h, auto*) { h.defaultCategoryISSelected(); },
         {"left.defaultCategoryISSelected"}},
        {"getCurrentCategoryId", [](auto& h, auto*) { h.getCurrentCategoryId(); }, {"left.getCurrentCategoryId"}},
        {"showUserFileShelf", [](auto& h, auto*) { h.showUserFileShelf(); }, {"shelf.showUserFileShelf"}},
        {"showUserFileShelf(id)", [](auto& h, auto*) { h.showUserFileShelf(3); }, {"shelf.showUserFileShelf(3)"}},
        {"showUserRecentBookShelf", [](auto& h, auto*) { h.showUserRecentBookShelf(); },
         {"shelf.showUserRecentBookShelf", "left.setRecentReadSelected(true)"}},
        {"showDefaultCategoryBooks", [](auto& h, auto*) { h.showDefaultCategoryBooks(); },
         {"shelf.showDefaultCategoryBooks", "left.setDefaultCategorySelected(true)"}},
        {"setRightWidgetVisible", [](auto& h, auto*) { h.setRightWidgetVisible(false); }, {}},
        {"getMainWindow", [](auto& h, auto*) { h.getMainWindow(); }, {}},
        {"getMainWindowSize", [](auto& h, auto*) { h.getMainWindowSize(); }, {}},
        {"startLoading", [](auto& h, auto*) { h.startLoading(); }, {}},
        {"stopLoading", [](auto& h, auto*) { h.stopLoading(); }, {}},
        {"changeEvent", [](auto& h, auto*) {
             QEvent event(QEvent::FontChange);
             h.changeEvent(&event);
         }, {}},
    };
    // Clearing the log first keeps a row from seeing the calls of the one before. The lists are
    // compared in order, so "clear" must reach the left panel before the shelf. A failed row does
    // not stop the others.
    for (const Forwarding& row : table) {
        log.clear();
        row.call(*hub, &book);
        EXPECT_EQ(log, row.panelCalls) << row.operation;
    }
}

TEST_F(HubTest, AnswersComeFromTheirOwner) {
    EXPECT_EQ(hub->getUser(), UserService::USER);
    EXPECT_FALSE(hub->isLogin());
    // Two calls give the same pointer: the hub hands out its one list, not a copy, so changes made
    // through the pointer are changes to the hub's list.
    EXPECT_EQ(hub->getRecentBookList(), hub->getRecentBookList());
    EXPECT_EQ(hub->getTitleHeight(), 50);
    EXPECT_EQ(hub->getMainWindow(), window.get());
    EXPECT_EQ(hub->getFontName(), services->appService()->getFontName());
    EXPECT_EQ(hub->getDataPath(), services->appService()->getDataPath());
    EXPECT_EQ(hub->getXhtmlTemplateFile(), services->appService()->getResourceService()->getXhtmlTemplete());

    // The category answer is checked only as true or false: -2 counts as true and 0 as false.
    left->defaultCategoryId = -2;
    EXPECT_TRUE(hub->getDefautCategoryId());
    left->defaultCategoryId = 0;
    EXPECT_FALSE(hub->getDefautCategoryId());
    left->recentSelected = true;
    left->defaultSelected = true;
    EXPECT_TRUE(hub->recentReadISSelected());
    EXPECT_TRUE(hub->defaultCategoryISSelected());
    EXPECT_EQ(hub->getCurrentCategoryId(), 7);

    EXPECT_FALSE(hub->existOpenedFile());
    QDialog dialog;
    // From here book 4 counts as open, which both the answer below and the title bar's list of
    // open books depend on.
    hub->saveCurrentOpenedReader(4, &dialog);
    EXPECT_TRUE(hub->existOpenedFile());
    // The title bar's cache clear keeps the caches of the open books.
    EXPECT_EQ(title->openBookIds(), QList<long long>{4});

    // The guest keeps no positions.
    hub->saveReaderPosition(77, 4);
    // 0 is the answer when nothing is stored, so the 77 given above was not kept.
    EXPECT_EQ(hub->getReaderPosition(4), 0);
}

TEST_F(HubTest, AccountOperationsOpenTheAccountDialogs) {
    // Each dialog runs modally: note that it ran, then close it.
    const auto opened = [](const std::function<void()>& open, const std::function<bool()>& running) {
        bool ran = false;
        // The timer has to be set before the dialog is opened: open() does not return while the
        // dialog runs, and the dialog's own event loop is what fires the timer. Set afterwards,
        // nothing would close the dialog and the test would hang.
        QTimer::singleShot(0, [&] {
            // Asked before the loop below hides anything, while the dialog is still running. The
            // loop then goes on until no modal widget is active, so dialogs stacked on one another
            // are closed too, and open() can return.
            ran = running();
            while (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
        });
        open();
        return ran;
    };
    UserMainUIService* account = hub->accountService();
    EXPECT_TRUE(opened([&] { hub->showLoginDialog(); }, [&] { return account->getLoginDialog() != nullptr; }));
    EXPECT_TRUE(opened([&] { hub->showRegisterDialog(); }, [&] { return account->getRegisterDialog() != nullptr; }));
    EXPECT_TRUE(opened([&] { hub->showFeedBackDialog(); }, [&] { return account->getFeedBackDialog() != nullptr; }));

    hub->showMessage(QStringLiteral("<b>plain</b>"));
    // Asserted, not just expected, because last() on an empty list is not allowed. The text is
    // searched for the message and not compared whole, so the presenter may receive more around
    // it.
    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_TRUE(presenter.shown.last().text.contains(QStringLiteral("<b>plain</b>")));
}

TEST_F(HubTest, LoadingIsCounted) {
    EXPECT_EQ(hub->commonUI()->loadingIndicator(), nullptr) << "made when first wanted, not with the window";
    // Two starts bring the count to 2. The three stops take it to 1, then 0, and the surplus one
    // must leave it at 0: at -1, the next start would only bring it back to 0.
    hub->startLoading();
    hub->startLoading();
    EXPECT_EQ(hub->commonUI()->loadingCount(), 2);
    hub->stopLoading();
    hub->stopLoading();
    hub->stopLoading();
    EXPECT_EQ(hub->commonUI()->loadingCount(), 0);
}

TEST_F(HubTest, RecentReadsOfTheListAndTheRedraw) {
    FileEntity first, second, absent;
    // The list is changed through this pointer, so the hub's removals below work on these three
    // entries, with the first book in twice.
    QList<FileEntity*>* recent = hub->getRecentBookList();
    *recent = {&first, &second, &first};
    hub->removeRecentRead(&absent);
    EXPECT_EQ(recent->size(), 3);
    // Only the earliest of the two equal entries goes: {first, second, first} becomes {second,
    // first}. Removing a book that is not listed, as above, changes nothing.
    hub->removeRecentRead(&first);
    EXPECT_EQ(*recent, (QList<FileEntity*>{&second, &first}));

    // The recent shelf redraws only while its entry is selected.
    left->recentSelected = true;
    // Cleared so that only the calls of saveRecentRead are compared. It asks the left panel first
    // and redraws after a yes; with the entry unselected, as in the forwarding table, the question
    // is the only call.
    log.clear();
    hub->saveRecentRead(&first);
    EXPECT_EQ(log, (QStringList{"left.recentReadISSelected", "shelf.showUserRecentBookShelf"}));
}

TEST_F(HubTest, IntroductionPanelTogglesWhateverTheFlag) {
    QWidget* panel = hub->introductionPanel();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(panel->width(), 400);
    EXPECT_TRUE(introductionTexts(panel).isEmpty()) << "filled when first shown";
    // The argument does not decide the outcome. With false the hidden panel appears, with true the
    // next call hides it, and with false again it comes back.
    hub->setRightWidgetVisible(false);
    EXPECT_FALSE(panel->isHidden());
    // The heading and every line, in order.
    const QStringList texts = introductionTexts(panel);
    // The panel's own heading comes first and is not among the numbered lines, so it is put in
    // front of them here.
    QStringList expected{QStringLiteral("功能介绍")};
    for (const FunctionIntroduction::Shown& line : FunctionIntroduction::numberedLines()) expected << line.text;
    EXPECT_EQ(texts, expected);
    hub->setRightWidgetVisible(true);
    EXPECT_TRUE(panel->isHidden());
    hub->setRightWidgetVisible(false);
    // Filling the panel again on its second showing would list every text twice and fail this
    // comparison.
    EXPECT_EQ(introductionTexts(panel), texts) << "filled once";
}

// The introduction's lines are drawn on a thread of their own while the window
// is built: shown and painted for the first time, this thread lays out and
// draws none of them.
TEST_F(HubTest, TheIntroductionsLinesAreDrawnAheadOfTheirFirstShow) {
    // The count covers this thread alone and includes whatever was shaped while the window was
    // built, so only the difference from here on says something about the first show.
    const int before = TextShapings::onThisThread();
    hub->setRightWidgetVisible(false);
    // Grabbing renders the panel with its children into a picture, which forces the layout and
    // painting of a first show without needing the window on the screen.
    hub->introductionPanel()->grab();
    EXPECT_EQ(TextShapings::onThisThread() - before, 0);
}

TEST_F(HubTest, IntroductionLinesAreNumberedPerSection) {
    QStringList lines;
    QStringList headings;
    // The choice yields one of the two lists itself, not a copy, so the text is appended to the
    // list that is checked below.
    for (const FunctionIntroduction::Shown& line : FunctionIntroduction::numberedLines())
        (line.heading ? headings : lines) << line.text;
    // A one-digit number is followed by a blank and a two-digit one is not, so "9、 " and "10、"
    // both take three characters before the text.
    EXPECT_TRUE(lines.contains(QStringLiteral("1、 电子书加载速度快")));
    EXPECT_TRUE(lines.contains(QStringLiteral("9、 支持对英文单词翻译功能")));
    EXPECT_TRUE(lines.contains(QStringLiteral("10、支持选中内容进行当前电子书内搜索")));
    EXPECT_TRUE(lines.contains(QStringLiteral("14、支持返回到超连接跳转前的位置")));
    EXPECT_TRUE(lines.contains(QStringLiteral("6、 支持节点文字区大小切换")));
    EXPECT_EQ(headings, (QStringList{QStringLiteral("电子书管理功能"), QStringLiteral("阅读功能"),
                                     QStringLiteral("思维导图功能")}));
    EXPECT_EQ(FunctionIntroduction::width(QStringLiteral("MAC")), 500);
}

// The window opens at the available area less 100 each way, never below
// 900 × 600; the panels keep their bounds for the window's width (a window
// 1340 wide, as on a 1440 × 900 screen).
TEST_F(HubTest, WindowAndPanelGeometry) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // The larger value is taken for width and height separately. A 1440 × 900 area gives 1340 ×
    // 800, while a 960 × 800 area gives 900 × 700: only the width is raised.
    EXPECT_EQ(window->size(), (available.size() - QSize(100, 100)).expandedTo(QSize(900, 600)));
    EXPECT_EQ(window->minimumSize(), QSize(900, 600));

    window->resize(1340, 800);
    // The hub's handler is called directly, so the test does not depend on when, or whether, the
    // window system delivers a resize to this window.
    QResizeEvent event(QSize(1340, 800), QSize());
    hub->resizeEvent(&event);
    EXPECT_EQ(hub->getMainWindowSize(), QSize(1340, 800));
    EXPECT_EQ(hub->splitterWidget()->width(), 1340);
    // The height is the window's 800 less the title bar's 50.
    EXPECT_EQ(hub->splitterWidget()->height(), 750);
    // The shelf may grow until the left panel is down to its minimum: 1340 - 150 = 1190.
    EXPECT_EQ(hub->shelfWidgetOf()->maximumWidth(), 1190);
    EXPECT_EQ(hub->shelfWidgetOf()->minimumWidth(), 300);
    EXPECT_EQ(hub->leftWidgetOf()->minimumWidth(), 150);
    EXPECT_EQ(hub->leftWidgetOf()->maximumWidth(), 350);
}

// The splitter's panes and handles cover it whole: it paints no ground of
// its own under them (the frame's rule would give it a rounded one).
TEST_F(HubTest, TheSplitterPaintsNoGroundUnderItsPanes) {
    window->resize(1340, 800);
    QSplitter* splitter = hub->splitterWidget();
    QImage painted(splitter->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so both pictures must be filled before they can be
    // compared.
    painted.fill(Qt::transparent);
    // Empty render flags leave out the children and the window background, so only what the
    // splitter paints itself can reach the picture. If it paints nothing, the picture stays
    // transparent.
    splitter->render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
    QImage untouched(splitter->size(), QImage::Format_ARGB32_Premultiplied);
    untouched.fill(Qt::transparent);
    EXPECT_TRUE(painted == untouched);
}

// On Windows the window is frameless with a 5-pixel shadow on each side.
TEST(HubWindowsTest, ShadowMarginLeavesTheWindowSize) {
    // The name is overridden before the hub is constructed and initialised. As the first local it
    // is also destroyed last, so it stays in force until the hub and window are gone.
    OSNameOverride windows(QStringLiteral("WINDOWS"));
    TestDatabase database;
    AppServiceBuilder services;
    QMainWindow window;
    // Set before the hub is made, since the hub is handed centralWidget(), which would otherwise
    // be null.
    window.setCentralWidget(new QWidget(&window));
    QStringList log;
    LumenaryMainUIService hub(services.appService(), &window, window.centralWidget(), nullptr,
                              RecordingPanels{&log}.makers());
    hub.init();
    window.resize(1000, 700);
    // The shadow is taken off on both sides: 1000 - 2 × 5 = 990 and 700 - 2 × 5 = 690.
    EXPECT_EQ(hub.getMainWindowSize(), QSize(990, 690));
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    // Jobs still on the pool must end before the locals above are destroyed, as they may use the
    // services or the database.
    services.appService()->getQThreadPool()->waitForDone();
}

// A press on a panel's bare background closes the switch-account pop-up.
TEST_F(HubTest, PressOnAPanelHidesTheSwitchAccountPopUp) {
    // The window is shown first because a child widget counts as visible only when its ancestors
    // are shown.
    window->show();
    hub->exitUser(QPoint(100, 100));
    QDialog* popup = hub->accountService()->getSwitchUserDialog();
    ASSERT_NE(popup, nullptr);
    ASSERT_TRUE(popup->isVisible());
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent returns after the event has been handled, so the pop-up can be checked at once
    // without running the event loop.
    QApplication::sendEvent(hub->shelfWidgetOf(), &press);
    EXPECT_FALSE(popup->isVisible());
}

// The application font's family is known without reading the font where the
// system has it installed: the name given for it is the family the program's
// copy holds.
TEST(HubFontTest, TheApplicationFontsFamilyIsTheOneItsCopyHolds) {
    AppServiceBuilder services;
    EXPECT_EQ(services.appService()->getFontName(), QString::fromLatin1(AppServiceBuilder::FontFamily));
    // This one reads the font resource itself, while the check above asks the service. Both are
    // held to the same constant, so replacing the font with one of another family fails here until
    // the name is changed too.
    EXPECT_EQ(FontService().loadFontFamilyFromFiles(QString::fromLatin1(AppServiceBuilder::FontResource)),
              QString::fromLatin1(AppServiceBuilder::FontFamily));
}

// The hub tells when it has set the user's panels and shelf; a window waiting
// for that is shown anyway after a while if it never comes.
TEST_F(HubTest, TheUsersShelfSetIsAnnouncedAndAWindowWaitingForItShowsAfterAWhileWithout) {
    QWidget waiting;
    bool shown = false;
    // Nothing here loads a user before the wait, so it is the time-out of showWhenUserShown that
    // must show the widget. The 60000 ms below is only the test's upper limit.
    FirstShow::showWhenUserShown(&waiting, hub.get(), [&] { shown = true; });
    EXPECT_FALSE(waiting.isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown; }, 60000));
    EXPECT_TRUE(waiting.isVisible());

    int announced = 0;
    // Connected before initUserData is called, so its signal cannot be missed. Writing to the
    // panels' log places the signal among their calls.
    QObject::connect(hub.get(), &MainWindowHandler::userShown, [&] {
        ++announced;
        log << "userShown";
    });
    hub->initUserData();
    ASSERT_TRUE(QTest::qWaitFor([&] { return announced == 1; }, 60000));
    // indexOf finds the first entry, so being equal to the last index means the signal came once
    // and after every recorded call: in a log of four entries it must stand at index 3.
    EXPECT_EQ(log.indexOf("userShown"), log.size() - 1) << "after the shelf and panels: " << log.join(", ").toStdString();
    EXPECT_TRUE(log.contains("shelf.showGuestFiles"));
}
