// The selection menu over fresh selections and stored marks.
#include "tests/reader/window/marks/NotesFixture.h"

#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/stress/TextSelection.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "app/foundation/window/Dialog.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QTextEdit>
#include <QUrlQuery>

namespace {

// Catches what would go to the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // Registers this object for the schemes a test may try, the ones that must be refused
    // included: should such an address be opened by mistake, it lands in the list and starts no
    // program.
    UrlCatcher()
    {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto"}) {
            // Qt calls the handler by its name, so openUrl must stay a slot that takes one QUrl.
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
        }
    }
    // Qt does not drop a handler when its object dies, so without this a later openUrl would call
    // into a destroyed object.
    ~UrlCatcher() override
    {
        for (const char* scheme : {"http", "https", "file", "ftp", "javascript", "mailto"}) {
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        }
    }
    QList<QUrl> opened;

public slots:
    void openUrl(const QUrl& url) { opened.append(url); }
};

TEST(SelectMenuPlacement, KeepsLeftOfTheEdgesAndGoesAboveNearTheBottom)
{
    // The width is that of one page. The text size of 18 enters the upward shift: 750 - 82 - 18
    // gives the 650 expected below.
    ReadAreaConfig area;
    area.width = 1000;
    area.fontSize = 18;
    area.lineSpace = 21;
    struct Case {
        // Normally the menu keeps the x of the point and goes 10 below it. Near the right edge x
        // is held at the width less 390, so 800 becomes 610 on a page of 1000. On a spread the
        // limit is 1610, which is why 700 stays as it is there and 1700 does not.
        QPoint point;
        bool doublePage;
        QPoint expected;
    } cases[] = {
        {{100, 100}, false, {100, 110}},
        {{800, 100}, false, {610, 110}},   // 390 from the window's right edge
        {{100, 750}, false, {100, 650}},   // within 82 of the bottom: above, by 82 and the text size
        {{700, 100}, true, {700, 110}},    // a spread is twice as wide
        {{1700, 790}, true, {1610, 690}},
    };
    for (const Case& c : cases) {
        const QSize window = c.doublePage ? QSize(2000, 800) : QSize(1000, 800);
        EXPECT_EQ(c.expected, SelectMenuUIService::place(c.point, window, area, c.doublePage)) << c.point.x();
    }
    // The pages may be narrower than the window: their edge counts.
    area.width = 600;
    // With pages 600 wide the limit is 600 - 390 = 210, although the window is still 1000 wide.
    EXPECT_EQ(QPoint(210, 110), SelectMenuUIService::place({500, 100}, {1000, 800}, area, false));
}

// Adds nothing to the fixture; it gives these tests a suite name of their own, apart from the
// placement test that needs no window.
class SelectMenu : public NotesFixture {};

TEST_F(SelectMenu, ActionsGiveTheirTypesAndAFreshMarkIsStoredOnceAsTheMenuGoes)
{
    auto window = open();
    struct Case {
        const char* action;
        int type;
    } cases[] = {{"stress", StressHighlight}, {"line", StressUnderline}, {"wave", StressWaveLine}};
    // Marks are 4 elements long and start 10 apart, so they do not overlap and each lookup by
    // number finds its own.
    int from = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        Stress* mark = freshMark(*window, from);
        from += 10;
        window->reader->showSelectMenu(mark, false, QPoint(100, 100));
        click(*window, QString::fromLatin1(c.action));
        EXPECT_EQ(c.type, mark->stressType);
        // A click changes the mark in memory at once, but storing waits for runClose(). A reader
        // can so try several styles and leave one stored mark.
        EXPECT_EQ(nullptr, window->reader->getTextStress(mark->getNumber())) << "stored when the menu goes";
        // The button of the chosen action must wear the chosen look while the menu is still open.
        EXPECT_EQ(window->reader->getSelectMenu()->chosenStyle(),
                  window->reader->getSelectMenu()->actionButton(QString::fromLatin1(c.action))->styleSheet());
        window->reader->runClose();
        EXPECT_FALSE(window->reader->isShowSelectMenu());
        ASSERT_NE(nullptr, window->reader->getTextStress(mark->getNumber()));
    }
    settle(*window);
    // One row for each of the three marks; a mark stored both at the click and at the close would
    // show as more.
    EXPECT_EQ(3, unsentRows());
}

TEST_F(SelectMenu, NoteTurnsLinesIntoNotedLinesAndOpensTheDialog)
{
    auto window = open();
    Stress* underline = highlight(*window, 0, QStringLiteral("line"));
    Stress* wave = highlight(*window, 10, QStringLiteral("wave"));
    struct Case {
        Stress* mark;
        // The third row repeats the underline, which is a noted line by then: choosing the note
        // again must keep its type.
        int type;
    } cases[] = {{underline, StressUnderlineNote}, {wave, StressWaveLineNote}, {underline, StressUnderlineNote}};
    for (const Case& c : cases) {
        window->reader->showSelectMenu(c.mark, false, QPoint(100, 100));
        click(*window, QStringLiteral("note"));
        EXPECT_EQ(c.type, c.mark->stressType);
        EXPECT_TRUE(window->reader->isShowNoteDialog());
        // Closes the dialog before the next turn shows the menu again.
        window->reader->getNoteDialog()->hideNoteDialog();
    }
    // A fresh selection becomes a note, stored by the dialog, not the menu.
    Stress* fresh = freshMark(*window, 20);
    window->reader->showSelectMenu(fresh, false, QPoint(100, 100));
    click(*window, QStringLiteral("note"));
    EXPECT_EQ(StressHighlightNote, fresh->stressType);
    // The type is set by the click, but the mark is not in the store until the dialog is hidden,
    // since its text is still to be written.
    EXPECT_EQ(nullptr, window->reader->getTextStress(fresh->getNumber()));
    window->reader->getNoteDialog()->editor()->setPlainText(QStringLiteral("remember"));
    // Hiding is what takes the editor's text into commentcontent and stores the mark; there is no
    // separate save step.
    window->reader->getNoteDialog()->hideNoteDialog();
    ASSERT_NE(nullptr, window->reader->getTextStress(fresh->getNumber()));
    EXPECT_EQ("remember", fresh->commentcontent);
    settle(*window);
    // Two lines and one note. The repeated changes to the lines updated their rows and added none.
    EXPECT_EQ(3, unsentRows());
}

TEST_F(SelectMenu, ColoursMakeAFreshMarkAHighlightAndAStoredMarksChangeIsSaved)
{
    auto window = open();
    Stress* fresh = freshMark(*window, 0);
    window->reader->showSelectMenu(fresh, false, QPoint(100, 100));
    SelectMenuUIService* menu = window->reader->getSelectMenu();
    // The 1.5px border is the sign of a chosen swatch, so its absence from all of them means that
    // no colour is preselected for a fresh mark.
    for (QWidget* swatch : menu->swatches()) {
        EXPECT_FALSE(swatch->styleSheet().contains(QStringLiteral("1.5px"))) << "nothing chosen yet";
    }
    // Swatch buttons are found by object name, which is also the colour value stored in background
    // and the index into swatches().
    menu->menu()->findChild<QPushButton*>(QStringLiteral("3"))->click();
    // No action was clicked: the colour alone turns the selection into a highlight, and the
    // highlight button is shown as chosen with it.
    EXPECT_EQ(StressHighlight, fresh->stressType);
    EXPECT_EQ("3", fresh->background);
    EXPECT_EQ(menu->chosenStyle(), menu->actionButton(QStringLiteral("stress"))->styleSheet());
    // Framed in the theme's chosen-swatch colour.
    const QString frame = window->reader->getCurrentPageStyle()->extraColor10;
    EXPECT_TRUE(menu->swatches()[3]->styleSheet().contains(QStringLiteral("border:1.5px solid ") + frame + ";"))
        << menu->swatches()[3]->styleSheet().toStdString();
    window->reader->runClose();
    settle(*window);
    // Taken while the window is open, because the window owns the mark and closing it ends the
    // pointer's life.
    const long long number = fresh->getNumber();

    // Stored and confirmed; a colour chosen later is written and unsent again.
    close(window);
    // The push made on closing has confirmed the mark, so an unsent row found later must come from
    // the change made below.
    ASSERT_EQ(0, unsentRows());
    window = open();
    // The reopened window has its own object for the mark, found again by the number kept from
    // before.
    Stress* stored = window->reader->getTextStress(number)->getStress();
    window->reader->showSelectMenu(stored, false, QPoint(100, 100));
    window->reader->getSelectMenu()->menu()->findChild<QPushButton*>(QStringLiteral("5"))->click();
    click(*window, QStringLiteral("line"));
    window->reader->runClose();
    settle(*window);
    QList<Stress*> saved = rows();
    // Still one row: the change of colour and type goes into the existing row. Its upload flag is
    // back to 0, so the next push takes it again.
    ASSERT_EQ(1, saved.size());
    EXPECT_EQ("5", saved.first()->background);
    EXPECT_EQ(StressUnderline, saved.first()->stressType);
    EXPECT_EQ(0, saved.first()->upload);
    qDeleteAll(saved);
}

// A menu first shown over a mark whose type chooses no action (a noted line,
// a bookmark) still gives every action button its look.
TEST_F(SelectMenu, AFirstShowingOverAMarkOfNoActionStylesEveryButton)
{
    // Kept outside the loop because the marks of earlier turns stay stored; each new one needs a
    // free place.
    int from = 0;
    for (int type : {StressUnderlineNote, StressWaveLineNote, StressBookmark}) {
        SCOPED_TRACE(type);
        // A new window for each type, so that its menu has never been shown. In a reused one, an
        // earlier showing could already have styled the buttons.
        auto window = open();
        Stress* fresh = freshMark(*window, from);
        from += 10;
        fresh->stressType = type;
        const long long number = fresh->getNumber();
        // Stored directly and not through the menu, which would count as a first showing. From
        // here on the mark is reached by its number.
        window->reader->saveStress(fresh);
        ASSERT_NE(nullptr, window->reader->getTextStress(number));
        window->reader->showSelectMenu(window->reader->getTextStress(number)->getStress(), false, QPoint(100, 100));
        SelectMenuUIService* menu = window->reader->getSelectMenu();
        for (const QString& key : SelectMenuUIService::ActionKeys) {
            const QString sheet = menu->actionButton(key)->styleSheet();
            // Two checks, as neither is enough alone: a button without any style would pass the
            // second, and one wrongly shown as chosen could pass the first.
            EXPECT_TRUE(sheet.contains(window->reader->getCurrentPageStyle()->buttonTextColor)) << key.toStdString();
            EXPECT_NE(menu->chosenStyle(), sheet) << key.toStdString();
        }
        window->reader->runClose();
    }
}

TEST_F(SelectMenu, DeleteRemovesAStoredMarkAndOnlyClearsAFreshSelection)
{
    auto window = open();
    Stress* stored = highlight(*window, 0);
    window->reader->showSelectMenu(stored, false, QPoint(100, 100));
    // Read before the click, since the stored mark may not be used once it is deleted.
    const long long number = stored->getNumber();
    click(*window, QStringLiteral("cancel"));
    EXPECT_FALSE(window->reader->isShowSelectMenu());
    EXPECT_EQ(nullptr, window->reader->getTextStress(number));
    settle(*window);
    QList<Stress*> saved = rows();
    ASSERT_EQ(1, saved.size());
    // The row stays in the table, flagged as deleted and not uploaded, so that the deletion itself
    // can still be sent to the server.
    EXPECT_EQ(1, saved.first()->deleted);
    EXPECT_EQ(0, saved.first()->upload);
    qDeleteAll(saved);

    Stress* fresh = freshMark(*window, 10);
    window->reader->showSelectMenu(fresh, false, QPoint(100, 100));
    click(*window, QStringLiteral("cancel"));
    settle(*window);
    EXPECT_FALSE(window->reader->isShowSelectMenu());
    // The one unsent row is the deleted mark from above; the cancelled selection added none.
    EXPECT_EQ(1, unsentRows());
}

TEST_F(SelectMenu, TheGuestMayOnlyOpenSwitchAndCancel)
{
    // open() passes a sign-in token for the fixture's own user alone, so this window has neither
    // account nor token.
    auto window = open(User::NoneLoginUserId);
    for (const char* action : {"stress", "line", "wave", "note", "translate", "seachInBook", "baidu"}) {
        SCOPED_TRACE(action);
        // Emptied in each turn, so that exactly one message must come from this action.
        presenter.shown.clear();
        window->reader->showSelectMenu(freshMark(*window, 0), false, QPoint(100, 100));
        click(*window, QString::fromLatin1(action));
        // A refused action also closes the menu, which is why the next turn has to show it anew.
        EXPECT_FALSE(window->reader->isShowSelectMenu());
        ASSERT_EQ(1, presenter.shown.size());
        EXPECT_EQ(QStringLiteral("消息"), presenter.shown.first().title);
        EXPECT_EQ(QStringLiteral("注册/登录后才能操作\n退出阅读书架在右上角注册/登录"), presenter.shown.first().text);
    }
    window->reader->showSelectMenu(freshMark(*window, 0), false, QPoint(100, 100));
    click(*window, QStringLiteral("cancel"));
    EXPECT_FALSE(window->reader->isShowSelectMenu());
    // After seven refused actions and one cancel, no mark has reached the window's store.
    EXPECT_EQ(0, window->reader->getStressUIService()->getStore()->textStressMemorySize());
}

TEST_F(SelectMenu, OnlyWebPagesOpenAndTheSearchTextIsOneQueryValue)
{
    // Declared before the window, so it outlives it and still catches whatever the window opens
    // while closing.
    UrlCatcher browser;
    auto window = open();
    struct Case {
        const char* text;
        // A text that begins with www gets https put before it; the last three rows must open
        // nothing at all.
        const char* opened;  // null: nothing opens
    } cases[] = {
        {"https://example.org/a?b=c", "https://example.org/a?b=c"},
        {"http://example.org", "http://example.org"},
        {"www.example.org/page", "https://www.example.org/page"},
        {"file:///etc/passwd", nullptr},
        {"javascript:alert(1)", nullptr},
        {"ftp://example.org/x", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        browser.opened.clear();
        Stress* mark = freshMark(*window, 0, 4, QString::fromLatin1(c.text));
        window->reader->showSelectMenu(mark, true, QPoint(100, 100));
        // Asks whether the button would show inside the menu, whatever the state of the menu's own
        // window. The true passed to showSelectMenu() is what marks the text as an address.
        EXPECT_TRUE(window->reader->getSelectMenu()->actionButton(QStringLiteral("open"))->isVisibleTo(
            window->reader->getSelectMenu()->menu()));
        click(*window, QStringLiteral("open"));
        if (c.opened) {
            ASSERT_EQ(1, browser.opened.size());
            EXPECT_EQ(QUrl(QString::fromLatin1(c.opened)), browser.opened.first());
        } else {
            EXPECT_TRUE(browser.opened.isEmpty());
        }
        window->reader->runClose();
    }

    browser.opened.clear();
    // Holds the characters with a meaning in an address. Left raw, the ampersand would end the
    // value at "a" and the hash would cut off the rest as a fragment.
    window->reader->showSelectMenu(freshMark(*window, 0, 4, QStringLiteral("a&b c#d%e+f 河")), false, QPoint(100, 100));
    click(*window, QStringLiteral("baidu"));
    ASSERT_EQ(1, browser.opened.size());
    const QUrl search = browser.opened.first();
    EXPECT_EQ(QStringLiteral("www.baidu.com"), search.host());
    const QUrlQuery query(search);
    EXPECT_EQ(QStringList({QStringLiteral("wd")}), QStringList(query.queryItems().first().first));
    // Comparing the fully decoded value with the selected text proves that all of it arrived under
    // the one key.
    EXPECT_EQ(QStringLiteral("a&b c#d%e+f 河"), query.queryItemValue(QStringLiteral("wd"), QUrl::FullyDecoded));
}

TEST_F(SelectMenu, TheMenuModeIsKeptForTheBook)
{
    {
        // The inner block closes the window before the setting is read again.
        auto window = open();
        window->reader->showSelectMenu(freshMark(*window, 0), false, QPoint(100, 100));
        Button* button = window->reader->getSelectMenu()->actionButton(QStringLiteral("selectdMenuSwitch"));
        EXPECT_EQ(QStringLiteral("跟随"), button->text());
        button->click();
        EXPECT_EQ(QStringLiteral("右键"), button->text());
        EXPECT_TRUE(window->reader->isShowSelectMenu()) << "the switch leaves the menu open";
        // The button's text and the kept setting must change together: the label for following
        // becomes the one for the right button, and the value becomes "Right".
        EXPECT_EQ(QStringLiteral("Right"), window->reader->getConfigCoreService()->getSelectedMenuEntry());
        window->reader->runClose();
    }
    // What the shelf loads for the book's next window.
    ConfigCoreService stored(uid(), QString::fromLatin1(kBookId), nullptr);
    // A new object with nothing in memory, so the value it reports after loading must have come
    // from storage for this reader and book.
    stored.loadParameter();
    EXPECT_EQ(QStringLiteral("Right"), stored.getSelectedMenuEntry());
}

}  // namespace

#include "SelectMenuTest.moc"
