// A mark of the reader's that starts the page's first line, where the page's
// own marks meet it: the bookmark of the top margin and the place a re-layout
// keeps. Checked in memory, in the local table and, through the closing push
// and a fetch on a second device, at the note server.
#include "tests/reader/window/marks/NotesFixture.h"

#include "reader/engine/api/StressType.h"
#include "reader/engine/api/TextElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "reader/window/lists/BookMarkUIService.h"
#include "reader/window/marks/StressJsonHeler.h"
#include "reader/window/panels/WordSettingUIService.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <functional>

namespace {

class MarkAtPageStart : public NotesFixture {
protected:
    std::unique_ptr<OpenedWindow> openBook(const std::string& bookId)
    {
        OpenedWindow::Options options;
        options.userId = uid();
        options.userToken = userToken();
        auto window = std::make_unique<OpenedWindow>(book, bookId, options);
        EXPECT_TRUE(window->waitForWholeBook());
        return window;
    }
    // The type of the device's row at that start, -1 for none, 0 for a deleted one.
    int rowType(const std::string& bookId, long long start) const
    {
        QList<Stress*> all;
        StressDBService table;
        const std::string user8 = uid().toStdString();
        StressQueryParameter parameter(&user8, &bookId);
        table.loadStresses(&parameter, &all);
        table.loadStressesNoneUpload(QString::fromStdString(bookId), uid(), &all);
        int type = -1;
        for (Stress* row : all) {
            if (row->getNumber() == start) type = row->deleted ? 0 : row->stressType;
        }
        qDeleteAll(all);
        return type;
    }
    static int memoryType(OpenedWindow& window, long long start)
    {
        TextStress* held = window.reader->getTextStress(start);
        return held ? held->getStress()->stressType : -1;
    }
    static bool hinted(OpenedWindow& window, const QString& text)
    {
        for (QLabel* label : window.dialog->findChildren<QLabel*>()) {
            if (label->text() == text) return true;
        }
        return false;
    }
    // The right click in the top margin that toggles the page's bookmark.
    static void bookmarkClick(OpenedWindow& window)
    {
        SyntheticInput::press(window.reader, QPoint(200, 10), Qt::RightButton);
    }
    static void tapThePage(OpenedWindow& window)
    {
        const QPoint middle(window.reader->width() / 2, window.reader->height() / 2);
        SyntheticInput::press(window.reader, middle);
        SyntheticInput::release(window.reader, middle);
    }
    // The boxes of the letters of the shown page's first line.
    static QList<QRect> firstLine(OpenedWindow& window)
    {
        QMutexLocker locker(window.reader->getReaderService()->getMutex());
        Page* page = window.reader->getAbstractReadService()->getPage();
        QList<QRect> boxes;
        if (!page || !page->leftPage || page->leftPage->lines.empty()) return boxes;
        for (ElementArea* area : page->leftPage->lines.front()->areas) {
            if (area->element && area->element->elementType() == TextElement::Word) {
                boxes << QRect(QPoint(area->xStart, area->yStart), QPoint(area->xEnd, area->yEnd));
            }
        }
        return boxes;
    }
    // Drags from the page's first letter over its first words, as a reader
    // selects; true when the selection menu came.
    static bool selectFromTheFirstWord(OpenedWindow& window)
    {
        const QList<QRect> letters = firstLine(window);
        if (letters.size() < 8) return false;
        const QPoint from(letters[0].left() + 2, letters[0].center().y());
        const QPoint to = letters[7].center();
        SyntheticInput::press(window.reader, from);
        // Past the press's five pixels, still on the first letter: the selection starts there.
        SyntheticInput::move(window.reader, from + QPoint(6, 0));
        SyntheticInput::move(window.reader, to);
        SyntheticInput::release(window.reader, to);
        QCoreApplication::processEvents();
        return window.reader->isShowSelectMenu();
    }
    // Another device's bookmark of the page, pushed to the note server.
    void pushBookmarkElsewhere(OpenedWindow& window, const std::string& bookId)
    {
        std::vector<std::unique_ptr<Stress>> marks;
        marks.push_back(window.reader->getAbstractReadService()->getStressService()->addBookMark(true));
        const auto reply = noteRequest(kPush, bookId, {{"marks", StressJsonHeler::makeStressBatchJson(marks).toStdString()}});
        ASSERT_TRUE(reply && reply->status == 200);
    }

    // The book opened on a device, its fetch failing when blind, and settled.
    std::unique_ptr<OpenedWindow> openOn(TestDatabase& device, const std::string& bookId, bool blind = false)
    {
        useDevice(device);
        if (blind) server->scriptFault(kFetch, standin::Fault::status(503, "offline", 1));
        auto window = openBook(bookId);
        settle(*window);
        return window;
    }
    static long long pageStart(OpenedWindow& window)
    {
        return window.reader->getAbstractReadService()->getStressService()->addBookMark(true)->getNumber();
    }
    // A note over the first words from the start, typed and stored.
    static void makeNote(OpenedWindow& window, long long start, const QString& text)
    {
        Position from;
        from.fromNumber(start);
        Position to = from;
        to.setElementIndex(from.getElementIndex() + 3);
        StressService* store = window.reader->getAbstractReadService()->getStressService();
        window.reader->showSelectMenu(store->makeStress(QStringLiteral("The river"), &from, &to, std::string()).release(),
                                      false, QPoint(100, 100));
        click(window, QStringLiteral("note"));
        window.reader->getNoteDialog()->editor()->setPlainText(text);
        window.reader->runClose();
    }
    // The mark at the start is in the list of its kind, and only there.
    static void expectListedAsItsKind(OpenedWindow& window, long long start)
    {
        StressService* store = window.reader->getAbstractReadService()->getStressService();
        TextStress* held = store->getTextStress(start);
        if (!held) return;
        const bool bookmark = held->getStress()->stressType == StressBookmark;
        const auto& list = bookmark ? *store->getBookMarks() : *store->getNotes();
        const auto& other = bookmark ? *store->getNotes() : *store->getBookMarks();
        EXPECT_EQ(1, std::count(list.begin(), list.end(), held)) << "listed as its kind";
        EXPECT_EQ(0, std::count(other.begin(), other.end(), held));
        EXPECT_EQ(bookmark ? 1 : 0, window.reader->bookMarkPanel()->rowCount());
    }
    // The note server's marks of the book, tombstones included.
    QJsonArray serverMarksOf(const std::string& bookId)
    {
        const auto reply = noteRequest(kFetch, bookId, {{"lastUpdateTimes", "0"}});
        if (!reply) return QJsonArray();
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object().value("data").toArray();
    }
};

TEST_F(MarkAtPageStart, TheReadersMarkKeepsItsPlaceAgainstTheBookmarkAndTheRelayout)
{
    struct Mark {
        const char* name;
        int type;
    } marks[] = {{"highlight", StressHighlight},
                 {"underline", StressUnderline},
                 {"note", StressHighlightNote},
                 {"bookmark", StressBookmark}};
    struct Road {
        const char* name;
        std::function<void(OpenedWindow&)> walk;
    } roads[] = {
        {"bookmark click",
         [](OpenedWindow& w) { SyntheticInput::press(w.reader, QPoint(200, 10), Qt::RightButton); }},
        {"re-layout then press",
         [](OpenedWindow& w) {
             const int ready = w.pagesReady;
             w.reader->wordSettingPanel()->textSize(QStringLiteral("add"));
             ASSERT_TRUE(w.waitForRelayout(ready));
             const QPoint middle(w.reader->width() / 2, w.reader->height() / 2);
             SyntheticInput::press(w.reader, middle);
             SyntheticInput::release(w.reader, middle);
         }},
    };
    int serial = 60;
    for (const Road& road : roads) {
        for (const Mark& mark : marks) {
            SCOPED_TRACE(std::string(mark.name) + " × " + road.name);
            const std::string bookId = std::to_string(serial++);
            useDevice(deviceA);
            auto window = openBook(bookId);
            // The page's first line starts where its bookmark would.
            StressService* store = window->reader->getAbstractReadService()->getStressService();
            const long long start = store->addBookMark(true)->getNumber();
            if (mark.type == StressBookmark) {
                window->reader->operBookMark(true);
            } else {
                Position from;
                from.fromNumber(start);
                Position to = from;
                to.setElementIndex(from.getElementIndex() + 3);
                Stress* fresh = store->makeStress(QStringLiteral("The river"), &from, &to, std::string()).release();
                window->reader->showSelectMenu(fresh, false, QPoint(100, 100));
                const char* action = mark.type == StressHighlight ? "stress"
                                     : mark.type == StressUnderline ? "line"
                                                                    : "note";
                click(*window, QString::fromLatin1(action));
                if (mark.type == StressHighlightNote) {
                    window->reader->getNoteDialog()->editor()->setPlainText(QStringLiteral("by the mill"));
                }
                window->reader->runClose();
            }
            ASSERT_EQ(mark.type, memoryType(*window, start));

            road.walk(*window);
            // The bookmark click takes a bookmark away; every other mark stays.
            const bool toggledOff = mark.type == StressBookmark && std::string(road.name) == "bookmark click";
            const int kept = toggledOff ? -1 : mark.type;
            EXPECT_EQ(kept, memoryType(*window, start));
            if (!toggledOff && std::string(road.name) == "bookmark click") {
                EXPECT_TRUE(store->getBookMarks()->empty()) << "no bookmark beside it";
                EXPECT_EQ(0, window->reader->bookMarkPanel()->rowCount());
                EXPECT_TRUE(hinted(*window, QStringLiteral("本页第一行已有标记, 不能在同一开始位置添加书签 !!")))
                    << "the refusal is told";
            }
            settle(*window);
            EXPECT_EQ(toggledOff ? 0 : mark.type, rowType(bookId, start));
            close(window);

            // What the note server holds reaches another device.
            useDevice(deviceB);
            auto other = openBook(bookId);
            settle(*other);
            EXPECT_EQ(kept, memoryType(*other, start));
            if (mark.type == StressHighlightNote) {
                ASSERT_NE(nullptr, other->reader->getTextStress(start));
                EXPECT_EQ("by the mill", other->reader->getTextStress(start)->getStress()->commentcontent);
            }
            close(other);
        }
    }
}

// The converse: the reader's mark where a bookmark starts. Refused before
// anything is chosen or typed; a bookmark click while the mark is being made
// leaves the reader's mark its place; a bookmark that the note server brings
// while the menu is open keeps the start, and the reader hears of it, a
// note's text on the clipboard.
TEST_F(MarkAtPageStart, AMarkWhereABookmarkStartsIsRefusedBeforeItIsMadeAndNeverDroppedUnsaid)
{
    const QString noteText = QStringLiteral("by the mill");
    struct Mark {
        const char* name;
        const char* action;  // null: the menu left without a choice
        int type;
    } marks[] = {{"highlight", "stress", StressHighlight},   {"underline", "line", StressUnderline},
                 {"wave line", "wave", StressWaveLine},      {"note", "note", StressHighlightNote},
                 {"translation", "translate", StressTranslation}, {"no choice", nullptr, StressNone}};
    enum Road { BookmarkFirst, BookmarkWhileMaking, BookmarkFromTheServer };
    const char* roadNames[] = {"bookmark, then select", "bookmark click while the mark is made",
                               "bookmark from the server while the mark is made"};
    int serial = 80;
    for (Road road : {BookmarkFirst, BookmarkWhileMaking, BookmarkFromTheServer}) {
        for (const Mark& mark : marks) {
            // No choice makes no mark: nothing meets the bookmark.
            if (road == BookmarkFromTheServer && mark.type == StressNone) continue;
            // Refused before any choice: nothing to leave without one.
            if (road == BookmarkFirst && mark.type == StressNone) continue;
            SCOPED_TRACE(std::string(mark.name) + " × " + roadNames[road]);
            const std::string bookId = std::to_string(serial++);
            useDevice(deviceA);
            auto window = openBook(bookId);
            ReaderWidget* reader = window->reader;
            const long long start = reader->getAbstractReadService()->getStressService()->addBookMark(true)->getNumber();
            const long long page = window->shownStart();
            int kept = mark.type;
            std::string keptNote;

            if (road == BookmarkFirst) {
                bookmarkClick(*window);
                ASSERT_EQ(StressBookmark, memoryType(*window, start));
                EXPECT_FALSE(selectFromTheFirstWord(*window)) << "refused before anything is chosen";
                const QList<FakeHub::Call> said = window->hub.callsOf("showMessage");
                ASSERT_FALSE(said.isEmpty());
                EXPECT_EQ(QStringLiteral("此处已有书签, 不能在同一开始位置选择, 请先删除书签 !!"),
                          said.last().arguments.value(0).toString());
                // A click on the bookmarked line opens no menu over the bookmark either.
                const QPoint onTheLine = firstLine(*window).value(10).center();
                SyntheticInput::press(reader, onTheLine);
                SyntheticInput::release(reader, onTheLine);
                QCoreApplication::processEvents();
                EXPECT_FALSE(reader->isShowSelectMenu());
                if (reader->isShowSelectMenu()) {
                    // Whatever it would do to the bookmark shows below.
                    click(*window, QString::fromLatin1(mark.action));
                    tapThePage(*window);
                }
                EXPECT_EQ(page, window->shownStart());
                kept = StressBookmark;
            } else {
                ASSERT_TRUE(selectFromTheFirstWord(*window));
                if (road == BookmarkFromTheServer) {
                    QGuiApplication::clipboard()->clear();
                    pushBookmarkElsewhere(*window, bookId);
                    reader->getStressUIService()->loadCloudStress();
                    ASSERT_TRUE(waitFor([&] { return memoryType(*window, start) == StressBookmark; }));
                    ASSERT_TRUE(reader->isShowSelectMenu());
                }
                if (mark.action) {
                    click(*window, QString::fromLatin1(mark.action));
                }
                if (mark.type == StressHighlightNote) {
                    QTest::keyClicks(reader->getNoteDialog()->editor(), noteText);
                    keptNote = noteText.toStdString();
                } else if (mark.type == StressTranslation && road == BookmarkWhileMaking) {
                    ASSERT_TRUE(waitFor([&] { return !reader->getNoteDialog()->editor()->toPlainText().isEmpty(); }));
                    keptNote = reader->getNoteDialog()->editor()->toPlainText().toStdString();
                }
                if (road == BookmarkWhileMaking) {
                    bookmarkClick(*window);
                    if (mark.type == StressNone) {
                        // A selection that became no mark gives way.
                        kept = StressBookmark;
                        EXPECT_EQ(1, reader->bookMarkPanel()->rowCount());
                    } else {
                        EXPECT_TRUE(hinted(*window, QStringLiteral("本页第一行已有标记, 不能在同一开始位置添加书签 !!")));
                        EXPECT_EQ(0, reader->bookMarkPanel()->rowCount());
                    }
                } else {
                    tapThePage(*window);
                    if (keptNote.empty()) {
                        EXPECT_TRUE(hinted(*window, QStringLiteral("此处已有书签, 标记未能保存, 请先删除书签 !!")));
                    } else {
                        EXPECT_TRUE(hinted(*window, QStringLiteral("此处已有书签, 标记未能保存, 其文字已复制到剪贴板 !!")));
                        EXPECT_EQ(noteText, QGuiApplication::clipboard()->text());
                    }
                    kept = StressBookmark;
                    keptNote.clear();
                }
            }
            EXPECT_EQ(kept, memoryType(*window, start));
            EXPECT_FALSE(reader->isShowSelectMenu() || reader->isShowNoteDialog()) << "nothing left open";
            settle(*window);
            EXPECT_EQ(kept, rowType(bookId, start));
            close(window);

            // What the note server holds reaches another device.
            useDevice(deviceB);
            auto other = openBook(bookId);
            settle(*other);
            EXPECT_EQ(kept, memoryType(*other, start));
            if (!keptNote.empty() && other->reader->getTextStress(start)) {
                EXPECT_EQ(keptNote, other->reader->getTextStress(start)->getStress()->commentcontent);
            }
            close(other);
        }
    }
}

}  // namespace

namespace {

// Two devices, each offline, make a note and a bookmark at one start; then
// one pushes first and the other fetches before its push or pushes blind.
// The note keeps the start on both devices and at the note server, text and
// all, always in the note list; the bookmark's device hears that it gave way.
TEST_F(MarkAtPageStart, ANoteAndABookmarkMadeApartAtOneStartLeaveTheNoteAndTellTheBookmarksDevice)
{
    const QString noteText = QStringLiteral("by the mill");
    const QString gaveWay = QStringLiteral("另一设备在书签的开始位置添加了标记, 书签已让位于该标记 !!");
    struct Road {
        const char* name;
        bool notePushedFirst;
        bool secondFetchesFirst;
    } roads[] = {{"note pushed, bookmark device fetches, then pushes", true, true},
                 {"note pushed, bookmark device pushes blind", true, false},
                 {"bookmark pushed, note device fetches, then pushes", false, true},
                 {"bookmark pushed, note device pushes blind", false, false}};
    int serial = 120;
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const std::string bookId = std::to_string(serial++);
        TestDatabase* noteDevice = &deviceA;
        TestDatabase* markDevice = &deviceB;
        long long start = 0;
        bool told = false;
        // Opens the book, acts, checks what the device shows and closes the
        // window, which pushes.
        auto visit = [&](TestDatabase* device, bool blind, const std::function<void(OpenedWindow&)>& act) {
            auto window = openOn(*device, bookId, blind);
            start = pageStart(*window);
            act(*window);
            settle(*window);
            expectListedAsItsKind(*window, start);
            if (device == noteDevice) {
                EXPECT_EQ(StressHighlightNote, memoryType(*window, start)) << "the note is never lost";
            }
            for (const FakeHub::Call& call : window->hub.callsOf("showMessage")) {
                told = told || (device == markDevice && call.arguments.value(0).toString() == gaveWay);
            }
            close(window);
        };
        auto nothing = [](OpenedWindow&) {};

        server->scriptFault(kFetch, standin::Fault::status(503, "offline"));
        server->scriptFault(kPush, standin::Fault::status(503, "offline"));
        visit(noteDevice, false, [&](OpenedWindow& window) { makeNote(window, start, noteText); });
        visit(markDevice, false, [](OpenedWindow& window) { window.reader->operBookMark(true); });
        server->clearFaults();
        TestDatabase* first = road.notePushedFirst ? noteDevice : markDevice;
        TestDatabase* second = road.notePushedFirst ? markDevice : noteDevice;
        visit(first, false, nothing);
        visit(second, !road.secondFetchesFirst, nothing);
        visit(first, false, nothing);
        visit(second, false, nothing);

        for (TestDatabase* device : {noteDevice, markDevice}) {
            useDevice(*device);
            EXPECT_EQ(StressHighlightNote, rowType(bookId, start)) << (device == noteDevice ? "note's" : "bookmark's")
                                                                   << " device";
        }
        const QJsonArray held = serverMarksOf(bookId);
        ASSERT_EQ(1, held.size());
        EXPECT_EQ(StressHighlightNote, held.at(0).toObject().value("type").toInt());
        EXPECT_EQ(0, held.at(0).toObject().value("deleted").toInt());
        EXPECT_EQ(noteText, held.at(0).toObject().value("extension").toString());
        EXPECT_TRUE(told) << "the bookmark's device hears that its bookmark gave way";
    }
}

// The reader's own change of a start from a note to a bookmark, made on one
// device, reaches the other: it is not taken for another device's bookmark.
TEST_F(MarkAtPageStart, ANoteDeletedAndItsStartBookmarkedOnOneDeviceIsABookmarkOnTheOther)
{
    const std::string bookId = "130";
    auto window = openOn(deviceA, bookId);
    const long long start = pageStart(*window);
    makeNote(*window, start, QStringLiteral("by the mill"));
    close(window);

    window = openOn(deviceB, bookId);
    ASSERT_EQ(StressHighlightNote, memoryType(*window, start));
    window->reader->deleteStress(start);
    window->reader->operBookMark(true);
    settle(*window);
    ASSERT_EQ(StressBookmark, memoryType(*window, start));
    close(window);

    for (TestDatabase* device : {&deviceA, &deviceB}) {
        SCOPED_TRACE(device == &deviceA ? "the note's device" : "the device that changed it");
        window = openOn(*device, bookId);
        EXPECT_EQ(StressBookmark, memoryType(*window, start));
        expectListedAsItsKind(*window, start);
        EXPECT_TRUE(window->hub.callsOf("showMessage").isEmpty()) << "nothing gave way";
        close(window);
        EXPECT_EQ(StressBookmark, rowType(bookId, start));
    }
    const QJsonArray held = serverMarksOf(bookId);
    ASSERT_EQ(1, held.size());
    EXPECT_EQ(StressBookmark, held.at(0).toObject().value("type").toInt());
    EXPECT_EQ(0, held.at(0).toObject().value("deleted").toInt());
}

}  // namespace
