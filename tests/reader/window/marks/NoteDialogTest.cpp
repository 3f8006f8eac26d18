// The note dialog: where it opens, what closing it stores, and its text.
#include "tests/reader/window/marks/NotesFixture.h"

#include "reader/engine/api/StressType.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "reader/window/lists/BookNoteUIService.h"
#include "app/foundation/window/Dialog.h"

#include <QApplication>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

namespace {

// Checks the note dialog from the arithmetic of its placement to the text that ends up stored.
// Placement is tested on bare rectangles, without a window. The other tests open a window, show
// the dialog on a mark, fill its editor and then close it, by runClose(), by Esc or with the whole
// book. The result is read from the mark itself, from the local rows and, for one test, from a
// second device that fetched it.
TEST(NoteDialogPlacement, BelowTheMarkOrAboveItsFirstLineAndLeftOfThePagesEdge)
{
    // A QRect built from two points includes both corners, so right() is 140 and bottom() is 220,
    // which is exactly where the dialog starts when there is room below.
    const QRect line(QPoint(100, 200), QPoint(140, 220));
    const QRect first(QPoint(50, 180), QPoint(90, 200));
    struct Case {
        const char* name;
        QRect anchor;
        QRect start;
        int pagesWidth;
        // The growth starts from this empty rectangle and ends at the full 280 by 230. When the
        // dialog opens upwards, its top moves up by the whole height, as in 580 - 230 = 350.
        QRect from;
        QRect to;
    } cases[] = {
        {"room below", line, first, 1000, {140, 220, 0, 0}, {140, 220, 280, 230}},
        {"near the bottom: above the first line", QRect(QPoint(100, 600), QPoint(140, 620)), first, 1000,
         {50, 160, 0, 0}, {50, -70, 280, 230}},
        // A mark that starts on an earlier page: its last line stands in.
        {"no first line", QRect(QPoint(100, 600), QPoint(140, 620)), QRect(), 1000, {100, 580, 0, 0},
         {100, 350, 280, 230}},
        {"near the right edge", QRect(QPoint(900, 200), QPoint(950, 220)), first, 1000, {710, 220, 0, 0},
         {710, 220, 280, 230}},
        {"a spread is twice as wide", QRect(QPoint(900, 200), QPoint(950, 220)), first, 2000, {950, 220, 0, 0},
         {950, 220, 280, 230}},
    };
    // The page height is 800 throughout. A mark ending at 220 leaves room, as 220 + 230 = 450, but
    // one ending at 620 would need 850, so the dialog goes 20 above the first line: 180 - 20 =
    // 160. Sideways, 950 + 280 = 1230 does not fit into 1000, so x becomes 1000 - 280 - 10 = 710,
    // while a width of 2000 leaves it at 950.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NoteDialogUIService::Placement placement =
            NoteDialogUIService::place(c.anchor, c.start, 800, c.pagesWidth);
        EXPECT_EQ(c.from, placement.from);
        EXPECT_EQ(c.to, placement.to);
    }
}

class NoteDialog : public NotesFixture {
protected:
    NoteDialogUIService* dialog(OpenedWindow& window) { return window.reader->getNoteDialog(); }
};

TEST_F(NoteDialog, ClosingStoresAChangedTextByTheRules)
{
    auto window = open();
    Stress* highlighted = highlight(*window, 0);
    Stress* noted = highlight(*window, 10);
    // Set by hand, so this mark is already a note before the dialog first opens on it.
    noted->stressType = StressHighlightNote;
    window->reader->showNoteDialog(noted, 2);
    dialog(*window)->editor()->setPlainText(QStringLiteral("old"));
    window->reader->runClose();
    settle(*window);
    // The order matters: the first case needs the note still holding "old", and the third one
    // clears it.
    struct Case {
        const char* name;
        Stress* mark;
        QString typed;
        bool stored;
        std::string note;
    } cases[] = {
        {"unchanged", noted, QStringLiteral("old"), false, "old"},
        {"a plain highlight emptied", highlighted, QString(), false, ""},
        {"a note emptied", noted, QString(), true, ""},
        {"a highlight given a note", highlighted, QStringLiteral("new <b>text</b>"), true, "new <b>text</b>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Sends whatever the case before stored, so an unsent row at the end of this round can
        // only come from this close.
        manualPush(*window);
        ASSERT_EQ(0, unsentRows());
        window->reader->showNoteDialog(c.mark, 2);
        EXPECT_TRUE(window->reader->isShowNoteDialog());
        // The editor must load the mark's current text; in the third case, for instance, it opens
        // with "old".
        EXPECT_EQ(QString::fromStdString(c.mark->commentcontent), dialog(*window)->editor()->toPlainText());
        dialog(*window)->editor()->setPlainText(c.typed);
        window->reader->runClose();
        EXPECT_FALSE(window->reader->isShowNoteDialog());
        settle(*window);
        EXPECT_EQ(c.note, c.mark->commentcontent);
        // A stored change makes its row unsent again, so this count tells whether the close wrote
        // anything.
        EXPECT_EQ(c.stored ? 1 : 0, unsentRows());
    }
    // Text is plain both ways: markup shows as it was typed.
    window->reader->showNoteDialog(highlighted, 2);
    EXPECT_EQ(QStringLiteral("new <b>text</b>"), dialog(*window)->editor()->toPlainText());
}

TEST_F(NoteDialog, AFreshNoteIsStoredOnlyWithText)
{
    auto window = open();
    Stress* empty = freshMark(*window, 0);
    window->reader->showSelectMenu(empty, false, QPoint(100, 100));
    click(*window, QStringLiteral("note"));
    // Copied before the close, because a mark that is never stored need not outlive it.
    const long long emptyNumber = empty->getNumber();
    window->reader->runClose();
    EXPECT_EQ(nullptr, window->reader->getTextStress(emptyNumber));

    Stress* written = freshMark(*window, 10);
    window->reader->showSelectMenu(written, false, QPoint(100, 100));
    click(*window, QStringLiteral("note"));
    dialog(*window)->editor()->setPlainText(QStringLiteral("x"));
    window->reader->runClose();
    ASSERT_NE(nullptr, window->reader->getTextStress(written->getNumber()));
    // The test never sets the type here, so it comes from the way through the note button and the
    // dialog.
    EXPECT_EQ(StressHighlightNote, written->stressType);
    settle(*window);
    // Two marks were made but one row exists: the note without text left none behind.
    EXPECT_EQ(1, unsentRows());
}

TEST_F(NoteDialog, ACloseWhileItGrowsStillClosesAndSaves)
{
    auto window = open();
    Stress* mark = highlight(*window, 0);
    window->reader->showNoteDialog(mark, 2);
    // Nothing settles before this point, as the test is only worth something while the dialog is
    // still growing.
    ASSERT_TRUE(dialog(*window)->isAnimating());
    dialog(*window)->editor()->setPlainText(QStringLiteral("quick"));
    window->reader->runClose();
    EXPECT_FALSE(window->reader->isShowNoteDialog());
    EXPECT_FALSE(dialog(*window)->isAnimating());
    EXPECT_EQ("quick", mark->commentcontent);
    // The stopped growth does not bring it back.
    QElapsedTimer clock;
    // Animation steps run from the event loop, so a check right after the close would miss a
    // dialog that comes back late. Events are therefore handled for 400 ms first.
    clock.start();
    while (clock.elapsed() < 400) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(window->reader->isShowNoteDialog());
}

// A note being written when the book closes is kept, and Esc in the editor
// closes the note, not the book: the local row and the note server (read on
// a second device) hold the typed text.
TEST_F(NoteDialog, ANoteBeingWrittenSurvivesTheCloseAndEscClosesOnlyTheNote)
{
    struct Case {
        const char* road;
        // Each round marks its own place, since the mark of the first round is still stored during
        // the second.
        int from;
        bool esc;
    } cases[] = {{"close with the note open", 0, false}, {"Esc in the editor, then close", 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.road);
        useDevice(deviceA);
        auto window = open();
        // Qt reports a focus widget only within the active window, and the focus check below
        // depends on it.
        QApplication::setActiveWindow(window->dialog);
        Stress* fresh = freshMark(*window, c.from);
        const long long number = fresh->getNumber();
        window->reader->showSelectMenu(fresh, false, QPoint(100, 100));
        click(*window, QStringLiteral("note"));
        ASSERT_TRUE(window->reader->isShowNoteDialog());
        QTextEdit* editor = dialog(*window)->editor();
        ASSERT_EQ(editor, QApplication::focusWidget());
        // Real key events instead of setPlainText(), so the text arrives the way typing does.
        QTest::keyClicks(editor, QStringLiteral("kept"));
        if (c.esc) {
            QTest::keyClick(editor, Qt::Key_Escape);
            EXPECT_FALSE(window->reader->isShowNoteDialog());
            // This hub call would be the sign of the book closing, which must not happen when Esc
            // is pressed in the editor.
            EXPECT_FALSE(window->hub.names().contains(QStringLiteral("removeCurrentOpenedReader")))
                << "the book stays open";
            // Esc stores the note just as runClose() does: the fresh mark can now be found by its
            // number.
            ASSERT_NE(nullptr, window->reader->getTextStress(number));
        }
        // In the first round the dialog is still open here, so the close has to take over the
        // typed text before its push leaves.
        close(window);
        QList<Stress*> saved = rows();
        const auto row = std::find_if(saved.begin(), saved.end(), [&](Stress* s) { return s->getNumber() == number; });
        ASSERT_NE(row, saved.end());
        EXPECT_EQ("kept", (*row)->commentcontent);
        EXPECT_EQ(1, (*row)->upload) << "the closing push delivered it";
        qDeleteAll(saved);

        // This device never wrote the mark itself, so the text it shows must have come through the
        // server.
        useDevice(deviceB);
        auto other = open();
        settle(*other);
        ASSERT_NE(nullptr, other->reader->getTextStress(number));
        EXPECT_EQ("kept", other->reader->getTextStress(number)->getStress()->commentcontent);
    }
}

// A mark the note list deletes while its note is open does not come back
// when the note closes.
TEST_F(NoteDialog, AMarkTheListDeletesWhileItsNoteIsOpenStaysDeleted)
{
    auto window = open();
    Stress* mark = highlight(*window, 0);
    const long long number = mark->getNumber();
    window->reader->showNoteDialog(mark, 2);
    dialog(*window)->editor()->setPlainText(QStringLiteral("late"));
    // The deletion goes past the dialog, which still has the mark open with unsaved text. The
    // checks afterwards use the copied number instead of the mark.
    window->reader->notePanel()->deleteBookNote(number);
    window->reader->runClose();
    EXPECT_EQ(nullptr, window->reader->getTextStress(number));
    settle(*window);
    QList<Stress*> saved = rows();
    // The one row stays, flagged as deleted; closing the note neither revives it nor adds another.
    ASSERT_EQ(1, saved.size());
    EXPECT_EQ(1, saved.first()->deleted);
    qDeleteAll(saved);
}

TEST_F(NoteDialog, TheGuestGetsNoDialog)
{
    auto window = open(User::NoneLoginUserId);
    Stress* mark = freshMark(*window, 0);
    window->reader->showNoteDialog(mark, 1);
    EXPECT_FALSE(window->reader->isShowNoteDialog());
    // For a guest the dialog is not merely hidden; its widget is never created.
    EXPECT_EQ(nullptr, dialog(*window)->dialog());
    // No dialog opened that could have stored the fresh mark, so the test still owns it and frees
    // it.
    delete mark;
}

}  // namespace
