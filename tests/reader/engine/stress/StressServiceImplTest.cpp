/*
 * Tests the store that keeps marks in memory, in the table and on the shown pages. Adding a mark
 * files it under notes or bookmarks and lists it on the shown pages where it lies; reading from
 * the table and saving to it are separate calls. Marks from the server go through
 * mergeServerStresses, which settles them against what is held or stored at the same start, at
 * once on the owning thread and through its event loop from another. The tests therefore check
 * memory, page lists and rows separately.
 */
#include "core/foundation/model/Book.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/stress/StressDBService.h"
#include "reader/engine/stress/StressQueryParameter.h"
#include "reader/engine/stress/StressServiceImpl.h"
#include "reader/engine/stress/TextStress.h"
#include "tests/reader/engine/support/FakeReadService.h"
#include "tests/reader/engine/support/PageFixture.h"
#include "tests/reader/engine/support/StressRecord.h"
#include "tests/support/qt/TestDatabase.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

using namespace PageFixture;

namespace {

// The defaults describe a mark the server has not named (-1) with time 0, so that a received copy
// with time 5 counts as newer.
std::unique_ptr<Stress> record(int type, qint64 start, qint64 end, qint64 times = 0, qint64 stressId = -1)
{
    return stressRecord(type, start, end, times, stressId);
}

// Left page: paragraph 1 elements 0..19 on two lines; right page: paragraph 2
// elements 0..19. The left page ends at (0,2,0).
class StressServiceImplTest : public ::testing::Test {
protected:
    StressServiceImplTest()
    {
        // The left page's end cursor, (0,2,0), is also the first position of the right page, so
        // tests can place a mark exactly on the border.
        book.bookId = "42";
        TextPage& left = *service.page.leftPage;
        addLine(left, 0, 1, 0, "abcdefghij");
        addLine(left, 0, 1, 10, "klmnopqrst");
        setRange(left, 0, 1, 0, 2, 0);
        TextPage& right = *service.page.rightPage;
        addLine(right, 0, 2, 0, "ABCDEFGHIJ");
        addLine(right, 0, 2, 10, "KLMNOPQRST");
        setRange(right, 0, 2, 0, 3, 0);
        // The store is given the addresses of book, user and service. They are declared before it,
        // so they are destroyed after it; moving store up among the members would break that.
        store = std::make_unique<StressServiceImpl>(&book, &service.user, &service);
    }

    std::vector<qint64> timesOf(const std::vector<TextStress*>& list)
    {
        std::vector<qint64> times;
        for (TextStress* s : list) times.push_back(s->getStress()->times);
        return times;
    }

    // The live rows of user "7" in book "42".
    static std::vector<std::unique_ptr<Stress>> liveRows()
    {
        const std::string user = "7", bookId = "42";
        StressQueryParameter parameter(&user, &bookId);
        QList<Stress*> rows;
        StressDBService().loadStresses(&parameter, &rows);
        std::vector<std::unique_ptr<Stress>> owned;
        for (Stress* row : rows) owned.emplace_back(row);
        return owned;
    }

    // Compares addresses, so another entry with equal contents does not count as listed.
    static bool listed(TextPage& page, TextStress* entry)
    {
        return std::find(page.stresses.begin(), page.stresses.end(), entry) != page.stresses.end();
    }

    TestDatabase database;
    Book book;
    FakeReadService service;
    std::unique_ptr<StressServiceImpl> store;
};

TEST_F(StressServiceImplTest, DuplicateStartIsNotAdoptedAndReturnsTheHeldEntry)
{
    TextStress* held = store->addStressToMemory(record(StressHighlight, number(0, 1, 2), number(0, 1, 4)));
    ASSERT_NE(nullptr, held);
    // The duplicate is freed by the store (the sanitizer would report a leak).
    EXPECT_EQ(held, store->addStressToMemory(record(StressUnderline, number(0, 1, 2), number(0, 1, 9))));
    EXPECT_EQ(1, store->textStressMemorySize());
    EXPECT_EQ(1u, store->getNotes()->size());
    // The start number alone decides what is a duplicate: the second record's other type and
    // longer range are dropped, not merged into the held one.
    EXPECT_EQ(StressHighlight, held->getStress()->stressType);
    EXPECT_TRUE(store->isExistStress(number(0, 1, 2)));
    EXPECT_FALSE(store->isExistStress(number(0, 1, 3)));
}

TEST_F(StressServiceImplTest, LoadingKeepsOldestFirstSkipsUnmarkedRowsAndPutsNewMarksFirst)
{
    StressDBService table;
    table.init();
    for (qint64 times : {100, 200, 300}) {
        // Dividing the time by 10 gives starts at elements 10, 20 and 30, so the three rows do not
        // collide on one start.
        ASSERT_TRUE(table.saveStress(record(StressHighlight, number(0, 5, times / 10), number(0, 5, 90), times).get()));
    }
    ASSERT_TRUE(table.saveStress(record(StressNone, number(0, 6, 0), number(0, 6, 1), 400).get()));
    ASSERT_TRUE(table.saveStress(record(StressBookmark, number(0, 7, 0), number(0, 7, 1), 50).get()));
    store->loadStress("42", "7");
    // Five rows were saved, but the StressNone one is not taken into memory: three highlights and
    // one bookmark remain.
    EXPECT_EQ(4, store->textStressMemorySize());
    EXPECT_FALSE(store->isExistStress(number(0, 6, 0)));
    // Oldest first, the reverse of the order in which loadStresses hands out rows.
    EXPECT_EQ((std::vector<qint64>{100, 200, 300}), timesOf(*store->getNotes()));
    EXPECT_EQ(1u, store->getBookMarks()->size());
    store->addStressToMemory(record(StressWaveLine, number(0, 8, 0), number(0, 8, 1), 500));
    // A new mark goes to the front whatever its time, so the list as a whole is not sorted by time
    // and must not be searched as if it were.
    EXPECT_EQ((std::vector<qint64>{500, 100, 200, 300}), timesOf(*store->getNotes()));
}

TEST_F(StressServiceImplTest, NewMarksAreListedOnTheSideWhereTheyLie)
{
    TextPage& left = *service.page.leftPage;
    TextPage& right = *service.page.rightPage;
    // Runs across the border at (0,2,0), so the same entry is listed on both pages.
    TextStress* both = store->addStressToMemory(record(StressUnderline, number(0, 1, 15), number(0, 2, 3)));
    // Starts on the left page but ends exactly on the border position, which belongs to the right
    // page; it is expected in the right page's list alone.
    TextStress* atRightStart = store->addStressToMemory(record(StressUnderline, number(0, 1, 18), number(0, 2, 0)));
    TextStress* leftOnly = store->addStressToMemory(record(StressUnderline, number(0, 1, 1), number(0, 1, 3)));
    TextStress* rightOnly = store->addStressToMemory(record(StressUnderline, number(0, 2, 4), number(0, 2, 6)));
    EXPECT_TRUE(listed(left, both) && listed(right, both));
    EXPECT_TRUE(!listed(left, atRightStart) && listed(right, atRightStart));
    EXPECT_TRUE(listed(left, leftOnly) && !listed(right, leftOnly));
    EXPECT_TRUE(!listed(left, rightOnly) && listed(right, rightOnly));
}

TEST_F(StressServiceImplTest, DeletionReturnsTheStressIdWheneverTheMarkWasHeld)
{
    std::unique_ptr<Stress> unknown = record(StressHighlight, number(0, 9, 0), number(0, 9, 1));
    // Nothing is held at this start yet, so the answer is -1, the same value an unsent mark
    // carries as its id.
    EXPECT_EQ(-1, store->deleteStressFromMemory(unknown.get()));

    // Held but on no shown page: still the server's id, so the caller knows
    // to tell the server.
    store->addStressToMemory(record(StressHighlight, number(0, 9, 0), number(0, 9, 1), 0, 77));
    service.page.leftPage->stresses.clear();
    service.page.rightPage->stresses.clear();
    // The held mark is found by its start number, not by the address of the record passed in. The
    // id returned is the held mark's 77, not the -1 in unknown.
    EXPECT_EQ(77, store->deleteStressFromMemory(unknown.get()));
    EXPECT_EQ(0, store->textStressMemorySize());

    // The window's road: the held record, marked deleted, is passed in and
    // then saved by a job; it stays alive (AddressSanitizer would report it).
    TextStress* shown = store->addStressToMemory(record(StressHighlight, number(0, 1, 3), number(0, 1, 5), 0, 88));
    Stress* heldRecord = shown->getStress();
    ASSERT_TRUE(listed(*service.page.leftPage, shown));
    // Set before the record leaves memory, so that the job below writes a row marked deleted,
    // which then waits among the unsent ones.
    heldRecord->deleted = 1;
    EXPECT_EQ(88, store->deleteStressFromMemory(heldRecord));
    EXPECT_TRUE(service.page.leftPage->stresses.empty());
    EXPECT_TRUE(store->getNotes()->empty());
    std::thread job([&] { EXPECT_TRUE(store->saveStressToLocal(heldRecord)); });
    // The row is certain to be written only once the thread has ended, so the join must come
    // before the table is read.
    job.join();
    const std::vector<std::unique_ptr<Stress>> unsent = store->loadStressNoneUpload("42", "7");
    ASSERT_EQ(1u, unsent.size());
    EXPECT_EQ(1, unsent.front()->deleted);

    // Adopted again, the record is the store's once more (freed once).
    EXPECT_EQ(store->addStressToMemory(std::unique_ptr<Stress>(heldRecord))->getStress(), heldRecord);
}

TEST_F(StressServiceImplTest, MarkTurnedIntoANoteTypeLeavesNoTraceWhenDeleted)
{
    TextStress* entry = store->addStressToMemory(record(StressUnderline, number(0, 1, 3), number(0, 1, 5)));
    // The type changes after the mark was filed as a plain underline. Deletion must still find the
    // entry in the notes and on the page, or a pointer to a removed mark would stay behind.
    entry->getStress()->stressType = StressUnderlineNote;
    store->deleteStressFromMemory(entry->getStress());
    EXPECT_EQ(0, store->textStressMemorySize());
    EXPECT_TRUE(store->getNotes()->empty());
    EXPECT_TRUE(service.page.leftPage->stresses.empty());
}

TEST_F(StressServiceImplTest, FindStressIncludesBothEndsAndSkipsTheSelection)
{
    // The selection stands in the same list as the page's marks, yet it is not one of them and
    // findStress must not answer with it.
    service.page.leftPage->stresses.push_back(&service.selection);
    service.selection.initSelectionParameter(service.page.leftPage->lines[0]->areas[0]);
    store->addStressToMemory(record(StressHighlight, number(0, 1, 3), number(0, 1, 12)));
    const auto& line0 = service.page.leftPage->lines[0]->areas;
    const auto& line1 = service.page.leftPage->lines[1]->areas;
    // The mark covers elements 3 to 12 over two lines. Element 3 is line0[3] and element 12 is
    // line1[2], so both hit, while the neighbours 2 and 13 miss.
    EXPECT_EQ(nullptr, store->findStress(line0[2]));
    EXPECT_NE(nullptr, store->findStress(line0[3]));
    EXPECT_NE(nullptr, store->findStress(line1[2]));
    EXPECT_EQ(nullptr, store->findStress(line1[3]));
    EXPECT_EQ(nullptr, store->findStress(nullptr));
}

// The page's letters take their marks' colour as it is painted (PagePaintServiceTest).
TEST_F(StressServiceImplTest, PagePreparationListsTouchingStresses)
{
    store->addStressToMemory(record(StressHighlight, number(0, 1, 3), number(0, 1, 5)));
    store->addStressToMemory(record(StressUnderline, number(0, 0, 3), number(0, 0, 5)));
    TextPage& left = *service.page.leftPage;
    // Adding the highlight already listed it here, so the list is emptied to show that
    // findStressToTextPage builds it again from memory.
    left.stresses.clear();
    store->findStressToTextPage(&left);
    // The underline lies in paragraph 0, before the page's start at (0,1,0), and is left out.
    ASSERT_EQ(1u, left.stresses.size());
    EXPECT_EQ(StressHighlight, left.stresses.front()->getStress()->stressType);
}

// The window's mark of the reader's place before a re-layout is held in
// memory but is no mark of the page: not listed to be drawn, not found under
// the pointer, neither when added nor when the page is prepared.
TEST_F(StressServiceImplTest, ThePlaceMarkIsNeitherDrawnNorFoundOnThePage)
{
    TextStress* place = store->addStressToMemory(record(StressPositionMark, number(0, 1, 0), number(0, 1, 9)));
    ASSERT_NE(nullptr, place);
    TextPage& left = *service.page.leftPage;
    EXPECT_FALSE(listed(left, place));
    left.stresses.clear();
    store->findStressToTextPage(&left);
    EXPECT_FALSE(listed(left, place));
    EXPECT_EQ(nullptr, store->findStress(left.lines[0]->areas[0]));
    EXPECT_FALSE(left.lines[0]->areas[0]->marked);
    // The mark can still be reached by its start number; only the page's list and the search under
    // the pointer pass it over.
    EXPECT_EQ(place, store->getTextStress(number(0, 1, 0)));
}

TEST_F(StressServiceImplTest, BookmarksOfThePage)
{
    // The flag picks the page: true is the left one, false the right one, as the content of the
    // new bookmark shows below.
    EXPECT_FALSE(store->isExistBookMark(true));
    std::unique_ptr<Stress> mark = store->addBookMark(true);
    ASSERT_TRUE(mark);
    EXPECT_EQ("abcdefghij", mark->content);
    EXPECT_EQ(0, store->textStressMemorySize());  // the caller adopts it
    store->addStressToMemory(std::move(mark));
    EXPECT_TRUE(store->isExistBookMark(true));
    EXPECT_FALSE(store->isExistBookMark(false));

    // A bookmark lower on the page (set before the font changed) counts too.
    store->addStressToMemory(record(StressBookmark, number(0, 2, 12), number(0, 2, 19)));
    EXPECT_TRUE(store->isExistBookMark(false));
    // Despite its name the call only returns the page's bookmarks: the store still holds two marks
    // afterwards, so taking them out of memory is a further step.
    EXPECT_EQ(1u, store->deleteBookMark(false).size());
    EXPECT_EQ(2, store->textStressMemorySize());

    // With both pages empty there is no line to take a start or a text from, and the result is
    // null.
    service.page.clear();
    EXPECT_FALSE(store->addBookMark(true));
}

TEST_F(StressServiceImplTest, ModifyCopiesIntoTheHeldRecord)
{
    TextStress* entry = store->addStressToMemory(record(StressUnderline, number(0, 1, 3), number(0, 1, 5), 0, 5));
    Stress* held = entry->getStress();
    std::unique_ptr<Stress> changed = record(StressUnderlineNote, number(0, 1, 3), number(0, 1, 5), 0, -1);
    changed->commentcontent = "note";
    store->modifyStressFromMemory(changed.get());  // no server id: nothing
    EXPECT_EQ(StressUnderline, held->stressType);
    // The start was the same before; now the id also equals the held mark's 5, and the change goes
    // through.
    changed->stressId = 5;
    store->modifyStressFromMemory(changed.get());
    EXPECT_EQ(held, entry->getStress());  // holders of the record stay valid
    EXPECT_EQ("note", held->commentcontent);
    EXPECT_EQ(StressUnderlineNote, held->stressType);
}

TEST_F(StressServiceImplTest, MadeRecordsCarryUserBookAndSelection)
{
    service.selection.initSelectionParameter(service.page.leftPage->lines[0]->areas[1]);
    service.selection.setEndPosition(service.page.leftPage->lines[0]->areas[3]);
    service.selection.getStress()->color = "#ff0000";
    service.selectedText = QStringLiteral("bcd");
    // Without arguments the range and colour come from the selection, here elements 1 to 3, and
    // the text from the read service. The type stays StressNone until the caller picks one.
    std::unique_ptr<Stress> made = store->makeStress();
    EXPECT_EQ(StressNone, made->stressType);
    EXPECT_EQ("7", made->userId);
    EXPECT_EQ("42", made->bookId);
    EXPECT_EQ("bcd", made->content);
    EXPECT_EQ("#ff0000", made->color);
    EXPECT_EQ(number(0, 1, 1), made->getNumber());
    EXPECT_EQ(number(0, 1, 3), made->textEnd->getCurrentNumber());
    Position image(0, 3, 4);
    // Explicit positions bypass the selection: the content is empty although the service still has
    // "bcd" as its selected text.
    made = store->makeStress(&image, &image);
    EXPECT_EQ("", made->content);
    EXPECT_EQ(made->getNumber(), made->textEnd->getCurrentNumber());
}

TEST_F(StressServiceImplTest, TranslationCacheKeepsTheFirstTranslation)
{
    EXPECT_EQ("", store->loadStressCacheBycontent("hello"));
    EXPECT_TRUE(store->saveStressCache("hello", QStringLiteral("你好")));
    // A second save for the same text reports success too, yet the lookup goes on answering with
    // the first translation.
    EXPECT_TRUE(store->saveStressCache("hello", "hi"));
    EXPECT_EQ(QStringLiteral("你好"), store->loadStressCacheBycontent("hello"));
}

TEST_F(StressServiceImplTest, ServerMergeFromAPoolThreadRunsOnTheOwningThread)
{
    TextStress* held = store->addStressToMemory(record(StressHighlight, number(0, 1, 3), number(0, 1, 5), 0, 10));
    store->addStressToMemory(record(StressUnderline, number(0, 1, 8), number(0, 1, 9), 0, 11));
    std::thread pool([&] {
        std::vector<std::unique_ptr<Stress>> received;
        // Changed elsewhere after the held marks' time: they take the server's state.
        received.push_back(record(StressHighlightNote, number(0, 1, 3), number(0, 1, 5), 5, 10));
        received.back()->commentcontent = "from the server";
        received.push_back(record(StressUnderline, number(0, 1, 8), number(0, 1, 9), 5, 11));
        received.back()->deleted = 1;
        received.push_back(record(StressWaveLine, number(0, 2, 1), number(0, 2, 2), 5, 12));
        received.push_back(record(StressNone, number(0, 2, 5), number(0, 2, 6), 5, 13));
        // The records are moved in, so received must not be used afterwards. Called off the owning
        // thread, this only posts the work and returns without touching memory.
        store->mergeServerStresses(std::move(received), StressService::MergeRule::Fetch, false);
    });
    pool.join();
    // Nothing changed until the owning thread ran the posted merge.
    EXPECT_EQ(2, store->textStressMemorySize());
    EXPECT_EQ("", held->getStress()->commentcontent);
    // The posted merge waits in the owning thread's event queue; without this call the checks
    // below would still see the old state.
    QCoreApplication::processEvents();
    // Still two, but not the same two: the underline with id 11 is gone, the wave line with id 12
    // has come in, and the StressNone record is not taken.
    EXPECT_EQ(2, store->textStressMemorySize());
    EXPECT_EQ("from the server", held->getStress()->commentcontent);
    EXPECT_EQ(StressHighlightNote, held->getStress()->stressType);
    // What comes from the server counts as confirmed, so it is not sent back with the next push.
    EXPECT_EQ(1, held->getStress()->upload);
    EXPECT_FALSE(store->isExistStress(number(0, 1, 8)));
    ASSERT_TRUE(store->isExistStress(number(0, 2, 1)));
    EXPECT_EQ(1, store->getTextStress(number(0, 2, 1))->getStress()->upload);

    // The new wave line and the highlight in the server's state; the
    // deleted underline had no row to remove.
    EXPECT_EQ(2u, liveRows().size());
}

TEST_F(StressServiceImplTest, MergeOfTheTableAloneLeavesMemoryAlone)
{
    store->addStressToMemory(record(StressUnderline, number(0, 1, 8), number(0, 1, 9), 0, 11));
    std::vector<std::unique_ptr<Stress>> received;
    received.push_back(record(StressUnderline, number(0, 1, 8), number(0, 1, 9), 5, 11));
    received.back()->deleted = 1;
    received.push_back(record(StressWaveLine, number(0, 2, 1), number(0, 2, 2), 5, 12));
    // The last argument limits the merge to the table: the held underline survives its deletion,
    // and the wave line becomes a row without entering memory. On the owning thread the merge is
    // finished when the call returns, so no events need processing.
    store->mergeServerStresses(std::move(received), StressService::MergeRule::Fetch, true);
    EXPECT_TRUE(store->isExistStress(number(0, 1, 8)));
    EXPECT_FALSE(store->isExistStress(number(0, 2, 1)));
    // Stored as confirmed by the server, so nothing is left to send.
    EXPECT_TRUE(store->loadStressNoneUpload("42", "7").empty());
    const auto rows = liveRows();
    ASSERT_EQ(1u, rows.size());
    EXPECT_EQ(number(0, 2, 1), rows.front()->getNumber());
}

}  // namespace

namespace {

// One held mark (time 50, unsent or confirmed) meets one received copy.
TEST_F(StressServiceImplTest, MergeRulesDecideBetweenTheHeldAndTheReceivedMark)
{
    // A shown mark is in memory and in the table. An unsent deletion is only a row with deleted
    // set, since the mark has already left memory.
    enum class Held { Shown, UnsentDeletion };
    // Fetch weighs times when the copies differ: against the held 50, a received 60 wins and 40
    // loses, while an equal copy confirms even at 40. PushReply does not go by time: an echo that
    // matches confirms, and one that differs, even at 60, shows an earlier state, so the local
    // edit stays to be sent.
    struct Case {
        const char* name;
        Held held;
        StressService::MergeRule rule;
        qint64 receivedTime;
        bool receivedEdited;   // another colour than the held mark
        bool receivedDeleted;
        bool keptLocal;        // the held state stays, unsent
        bool gone;             // the mark leaves memory and table
    } cases[] = {
        {"fetch newer edit replaces", Held::Shown, StressService::MergeRule::Fetch, 60, true, false, false, false},
        {"fetch older edit keeps the local one", Held::Shown, StressService::MergeRule::Fetch, 40, true, false, true, false},
        {"fetch newer deletion removes", Held::Shown, StressService::MergeRule::Fetch, 60, false, true, false, true},
        {"fetch equal copy confirms", Held::Shown, StressService::MergeRule::Fetch, 40, false, false, false, false},
        {"push echo confirms", Held::Shown, StressService::MergeRule::PushReply, 60, false, false, false, false},
        {"push echo of an older state keeps the edit", Held::Shown, StressService::MergeRule::PushReply, 60, true, false, true, false},
        {"fetch older copy keeps an unsent deletion", Held::UnsentDeletion, StressService::MergeRule::Fetch, 40, false, false, true, false},
        {"push echo of the deletion removes it", Held::UnsentDeletion, StressService::MergeRule::PushReply, 60, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one store and one table, so memory and rows are emptied, each by its own
        // call, before the next mark is set up.
        store->clearStress();
        StressDBService().deleteStressALL();
        const qint64 start = number(0, 1, 3);
        std::unique_ptr<Stress> local = record(StressHighlight, start, number(0, 1, 5), 50, 10);
        local->background = "1";
        if (c.held == Held::UnsentDeletion) {
            local->deleted = 1;
            ASSERT_TRUE(store->saveStressToLocal(local.get()));
        } else {
            // Saved before it is moved into memory, because the move leaves local empty.
            ASSERT_TRUE(store->saveStressToLocal(local.get()));
            store->addStressToMemory(std::move(local));
        }
        std::vector<std::unique_ptr<Stress>> received;
        received.push_back(record(StressHighlight, start, number(0, 1, 5), c.receivedTime, 10));
        // The background alone tells an edited copy from an equal one: "4" against the held "1".
        received.back()->background = c.receivedEdited ? "4" : "1";
        received.back()->deleted = c.receivedDeleted ? 1 : 0;
        store->mergeServerStresses(std::move(received), c.rule, false);

        const std::vector<std::unique_ptr<Stress>> unsent = store->loadStressNoneUpload("42", "7");
        // Live rows leave out deletions, and unsent rows leave out confirmed marks; only both
        // together show that the mark has no row at all.
        const bool inTable = !liveRows().empty() || !unsent.empty();
        if (c.gone) {
            EXPECT_FALSE(store->isExistStress(start));
            EXPECT_FALSE(inTable);
            continue;
        }
        EXPECT_TRUE(inTable);
        // A kept local state must remain the one unsent row, or the next push would not carry it;
        // a settled one leaves nothing to send.
        EXPECT_EQ(c.keptLocal ? 1u : 0u, unsent.size());
        if (c.held == Held::Shown) {
            ASSERT_TRUE(store->isExistStress(start));
            const Stress* now = store->getTextStress(start)->getStress();
            // The || binds tighter than the ?:, so "1" is expected when the local state is kept or
            // the copy was not edited. Only the newer fetched edit gives "4".
            EXPECT_EQ(c.keptLocal || !c.receivedEdited ? "1" : "4", now->background);
            EXPECT_EQ(c.keptLocal ? 0 : 1, now->upload);
        }
    }
}

}  // namespace

namespace {

// A text mark and a bookmark at one start are two marks unless they share the
// note server's id: the text mark keeps the start, and a mark that changes
// kind moves to the list of its kind.
TEST_F(StressServiceImplTest, ATextMarkKeepsItsStartAgainstABookmarkOfAnotherId)
{
    enum Held { Note, Bookmark, NoteDeletedUnsent, PlaceMark };
    // Time does not settle a clash between two ids: a fetched note of time 40 takes the start from
    // a bookmark of time 50, and a bookmark of time 60 does not take it from a note. A deletion
    // under another id changes nothing. With the same id 10 on both sides it is one mark, and the
    // newer copy may change its kind.
    struct Case {
        const char* name;
        Held held;
        qint64 heldId;  // -1: never sent, so unsent
        int receivedType;
        qint64 receivedId;
        qint64 receivedTime;  // the held mark's is 50
        bool receivedDeleted;
        StressService::MergeRule rule;
        bool tableOnly;
        int kept;       // the type held at the start afterwards, -1 none
        // Counts a held bookmark pushed out of memory by a note, not a received one that was
        // refused. The table-only push therefore gives 0, as the bookmark stays.
        int gaveWay;    // bookmarks counted for the reader's hint
        // One where a mark that was never sent keeps its start, zero where the server's state was
        // taken or the held mark was already confirmed.
        size_t unsent;
    } cases[] = {
        {"a fetched note, even older, takes a bookmark's start", Bookmark, 10, StressHighlightNote, 11, 40, false,
         StressService::MergeRule::Fetch, false, StressHighlightNote, 1, 0},
        {"so does the note a push answer returns", Bookmark, -1, StressHighlightNote, 11, 60, false,
         StressService::MergeRule::PushReply, false, StressHighlightNote, 1, 0},
        {"a closing push leaves the bookmark to the next open", Bookmark, -1, StressHighlightNote, 11, 60, false,
         StressService::MergeRule::PushReply, true, StressBookmark, 0, 1},
        {"a fetched bookmark of another id gives way to a note", Note, 10, StressBookmark, 11, 60, false,
         StressService::MergeRule::Fetch, false, StressHighlightNote, 0, 0},
        {"and to an unsent note", Note, -1, StressBookmark, 11, 60, false, StressService::MergeRule::Fetch, false,
         StressHighlightNote, 0, 1},
        {"the same mark made a bookmark elsewhere is one", Note, 10, StressBookmark, 10, 60, false,
         StressService::MergeRule::Fetch, false, StressBookmark, 0, 0},
        {"another bookmark's deletion leaves the note", Note, 10, StressBookmark, 11, 60, true,
         StressService::MergeRule::Fetch, false, StressHighlightNote, 0, 0},
        {"another note's deletion leaves the bookmark", Bookmark, 10, StressHighlightNote, 11, 60, true,
         StressService::MergeRule::Fetch, false, StressBookmark, 0, 0},
        {"a bookmark, even older, comes in where the note was deleted here", NoteDeletedUnsent, 10, StressBookmark, 11, 40, false,
         StressService::MergeRule::Fetch, false, StressBookmark, 0, 0},
        {"a bookmark, even older, takes the start of the window's place mark", PlaceMark, -1, StressBookmark, 11, 40,
         false, StressService::MergeRule::Fetch, false, StressBookmark, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store->clearStress();
        StressDBService().deleteStressALL();
        const qint64 start = number(0, 1, 3);
        const int heldType = c.held == Bookmark ? StressBookmark : c.held == PlaceMark ? StressPositionMark : StressHighlightNote;
        std::unique_ptr<Stress> local = record(heldType, start, number(0, 1, 5), 50, c.heldId);
        local->commentcontent = c.held == Note || c.held == NoteDeletedUnsent ? "by the mill" : "1";
        // Unsent means upload 0: either the mark has no server id yet, or its deletion has not
        // been told. A held mark with id 10 that is not deleted starts as confirmed.
        local->upload = c.heldId == -1 || c.held == NoteDeletedUnsent ? 0 : 1;
        local->deleted = c.held == NoteDeletedUnsent ? 1 : 0;
        // The place mark lives in memory alone.
        if (c.held != PlaceMark) {
            ASSERT_TRUE(store->saveStressToLocal(local.get()));
        }
        // A note deleted here has left memory already and exists only as a row, so it is not
        // added; the received bookmark then finds the start free in memory.
        if (c.held != NoteDeletedUnsent) store->addStressToMemory(std::move(local));
        std::vector<std::unique_ptr<Stress>> received;
        received.push_back(record(c.receivedType, start, number(0, 1, 5), c.receivedTime, c.receivedId));
        received.back()->commentcontent = c.receivedType == StressBookmark ? "1" : "by the water";
        received.back()->deleted = c.receivedDeleted ? 1 : 0;
        store->mergeServerStresses(std::move(received), c.rule, c.tableOnly);

        TextStress* held = store->getTextStress(start);
        // A start that nobody holds gives a null entry, compared as -1, so a lost mark fails here
        // instead of crashing the test.
        EXPECT_EQ(c.kept, held ? held->getStress()->stressType : -1);
        if (held) {
            // The list is chosen by the expected kind. When the note with id 10 comes back as a
            // bookmark, the entry must have moved from the notes to the bookmarks, not merely
            // changed its type.
            const auto& list = c.kept == StressBookmark ? *store->getBookMarks() : *store->getNotes();
            EXPECT_EQ(1, std::count(list.begin(), list.end(), held)) << "in the list of its kind";
            EXPECT_EQ(1u, store->getBookMarks()->size() + store->getNotes()->size()) << "and in no other";
        }
        // Reading the count sets it back to 0, so the value has to be compared on the first call.
        EXPECT_EQ(c.gaveWay, store->takeBookmarksGivenWay());
        EXPECT_EQ(0, store->takeBookmarksGivenWay()) << "told once";
        EXPECT_EQ(c.unsent, store->loadStressNoneUpload("42", "7").size());
        const auto rows = liveRows();
        // One live row is left in each case. The place mark was never saved, so there the row can
        // only be the received bookmark; where a deleted note waited, the bookmark has taken over
        // its row.
        ASSERT_EQ(1u, rows.size());
        EXPECT_EQ(c.kept, rows.front()->stressType) << "the table keeps what memory keeps";
    }
}

}  // namespace
