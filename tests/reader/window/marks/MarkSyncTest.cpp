// The marks of a signed-in reader through the window's life: stored on the
// work pool unsent, pushed on close and on request, fetched on the next
// device, and never lost on the way.
#include "tests/reader/window/marks/NotesFixture.h"

#include "reader/engine/layout/TextPage.h"

#include <QPushButton>
#include <QSemaphore>

#include <algorithm>
#include <functional>

namespace {

// Runs a reader window against a note server and compares three places where a mark lives: the
// open window's store, the local rows and the server's live list. A typical test opens a window,
// makes marks at separate offsets, settles, then closes or pushes by hand and counts what is still
// unsent. Faults are scripted on the server before the request they should meet. Switching the
// device changes the local side while the server keeps its marks, so one device can see what
// another delivered.
class MarkSync : public NotesFixture {};

TEST_F(MarkSync, AHighlightIsStoredUnsentAndTheClosingPushDeliversIt)
{
    auto window = open();
    Stress* mark = highlight(*window, 0);
    settle(*window);
    EXPECT_EQ(3, mark->stressType);
    ASSERT_NE(nullptr, window->reader->getTextStress(mark->getNumber()));
    // One unsent row before the close means that the drop to zero afterwards can only come from
    // the closing push.
    EXPECT_EQ(1, unsentRows());
    EXPECT_TRUE(window->reader->getStressUIService()->getHasNoneUpload());
    close(window);

    EXPECT_EQ(0, unsentRows());
    const QJsonArray marks = liveServerMarks();
    ASSERT_EQ(1, marks.size());
    // The same type number as on the local mark above, so the push carries the type through
    // unchanged.
    EXPECT_EQ(3, marks.at(0).toObject().value("type").toInt());
    EXPECT_TRUE(presenter.shown.isEmpty()) << "the closing push shows nothing";
}

// The local marks are read on the work pool beside the window's build (the
// test holds the pool from the window's first call to the hub), before the
// first page is prepared there: that page shows them.
TEST_F(MarkSync, TheLocalMarksAreReadBesideTheBuildAndTheFirstPageShowsThem)
{
    // With the server down the mark can neither be pushed by the close nor fetched by the second
    // window, which therefore can get it only from the local rows.
    server->stop();
    auto window = open();
    // The number, not the pointer, identifies the mark across windows, because the second window
    // reads its own Stress objects.
    const long long number = highlight(*window, 0)->getNumber();
    settle(*window);
    close(window);

    // Starts without permits, so the acquire() in the queued job blocks its pool thread until the
    // release() further down.
    QSemaphore held;
    OpenedWindow::Options options;
    options.userId = uid();
    options.userToken = userToken();
    // The hook can run while make_unique is still building the window, so it finds the reader
    // through the hub's openedReaders instead of through window.
    options.onHubCall = [&held](FakeHub& hub, const FakeHub::Call& call) {
        if (call.name != QLatin1String("getReaderPosition")) return;
        auto* reader = hub.openedReaders.begin().value()->findChild<ReaderWidget*>();
        reader->getReaderService()->getAbstractReadService()->getPool()->start([&held] { held.acquire(); });
    };
    window = std::make_unique<OpenedWindow>(book, kBookId, options);
    StressService* store = window->reader->getStressUIService()->getStore();
    // The check means something only while the pool is held; otherwise a quick pool read could
    // already have filled the store.
    EXPECT_EQ(0, store->textStressMemorySize()) << "not read on the UI thread";
    // This has to come before waitForPage(): the page is prepared on the same pool, so a wait with
    // the pool still held would see no page.
    held.release();
    ASSERT_TRUE(window->waitForPage());
    {
        // Pool jobs work on the same page, so the lock covers the whole inspection, and the braces
        // drop it before settle().
        QMutexLocker locker(window->reader->getReaderService()->getMutex());
        TextPage* page = window->reader->getAbstractReadService()->getPage()->leftPage.get();
        ASSERT_NE(nullptr, page);
        // The list holds base pointers. The cast gives null for an entry that is not a TextStress,
        // and such an entry counts as no match.
        const bool shown = std::any_of(page->stresses.begin(), page->stresses.end(), [number](AbstractTextStressBase* s) {
            auto* mark = dynamic_cast<TextStress*>(s);
            return mark && mark->getStress()->getNumber() == number;
        });
        EXPECT_TRUE(shown) << "the first page was prepared with the mark";
    }
    settle(*window);
    EXPECT_EQ(1, store->textStressMemorySize());
    EXPECT_TRUE(window->reader->getStressUIService()->getHasNoneUpload());
}

// Takes one window through four outcomes: refused, box dismissed, accepted, and accepted with the
// server failing. The first two must leave the mark unsent, or the third would have nothing to
// deliver.
TEST_F(MarkSync, TheUploadButtonAsksFirstAndCancelSendsNothing)
{
    auto window = open();
    highlight(*window, 0);
    settle(*window);
    // The push counts below start from here, free of requests made while the window opened.
    server->clearRequestLog();

    for (const QString& answer : {QStringLiteral("取消"), QString()}) {
        answerUpload(answer);  // no button: the box closed by Esc or its frame
        window->reader->getStressUIService()->manualUploadStress();
        settle(*window);
        EXPECT_EQ(0, requestsTo(kPush));
        // The title proves that the box was really shown, so a count of zero means the answer
        // stopped the push and not that nothing happened.
        EXPECT_EQ(QStringLiteral("上传笔记、书签"), presenter.shown.last().title);
    }

    answerUpload(QStringLiteral("继续上传"));
    manualPush(*window);
    // The log was not cleared in between, so exactly one also covers the two refused rounds.
    EXPECT_EQ(1, requestsTo(kPush));
    EXPECT_EQ(QStringLiteral("上传成功 !!"), lastInformation());
    EXPECT_EQ(0, unsentRows());
    EXPECT_FALSE(window->reader->getStressUIService()->getHasNoneUpload());

    // The body of the failed answer, "busy", has to come back as the tail of the message. A second
    // mark is needed because the push before left nothing unsent, and it is the one row that then
    // remains unsent.
    server->scriptFault(kPush, standin::Fault::status(500, "busy"));
    highlight(*window, 10);
    settle(*window);
    manualPush(*window);
    EXPECT_EQ(QStringLiteral("上传失败: busy"), lastInformation());
    EXPECT_EQ(1, unsentRows());
}

TEST_F(MarkSync, OfflineMarksSurviveCloseAndReopenAndGoWhenTheServerIsBack)
{
    // Stopped before the first open, so the close must finish without an answer and leave both
    // rows for later.
    server->stop();
    auto window = open();
    highlight(*window, 0);
    highlight(*window, 10, QStringLiteral("line"));
    settle(*window);
    close(window);
    EXPECT_EQ(2, unsentRows());

    window = open();
    settle(*window);
    // The server is still down, so these two marks can only have come from the local rows.
    EXPECT_EQ(2, window->reader->getStressUIService()->getStore()->textStressMemorySize());
    EXPECT_TRUE(window->reader->getStressUIService()->getHasNoneUpload());
    highlight(*window, 20, QStringLiteral("wave"));
    settle(*window);
    EXPECT_EQ(3, unsentRows());

    // The server returns before the close, which makes the closing push the one that delivers. It
    // has to take the two rows of the earlier window along with the new one: 2 + 1 = 3.
    restartServer();
    close(window);
    EXPECT_EQ(0, unsentRows());
    EXPECT_EQ(3, liveServerMarks().size());
}

TEST_F(MarkSync, AnEditDuringADelayedPushGoesWithTheNext)
{
    auto window = open();
    Stress* mark = highlight(*window, 0);
    settle(*window);
    // Scripted before the push starts, so that the answer is still outstanding while the colour
    // changes.
    server->scriptFault(kPush, standin::Fault::delay(1500, 1));
    answerUpload(QStringLiteral("继续上传"));
    // No settle follows: waiting for the answer here would put the edit after the push instead of
    // during it.
    window->reader->getStressUIService()->manualUploadStress();

    // Meanwhile the reader picks another colour for the stored mark.
    window->reader->showSelectMenu(mark, false, QPoint(100, 100));
    window->reader->getSelectMenu()->swatches();
    // Swatches are found by object name, and the same string is what the mark's background holds
    // after the click.
    auto* swatch = window->reader->getSelectMenu()->menu()->findChild<QPushButton*>(QStringLiteral("4"));
    ASSERT_NE(nullptr, swatch);
    swatch->click();
    window->reader->runClose();
    // The success message shows that the delayed answer has been handled. Only then does the
    // unsent count tell whether that answer wrongly covered the newer colour as well; a count of 0
    // would mean the edit is never sent.
    EXPECT_TRUE(waitFor([&] { return lastInformation() == QStringLiteral("上传成功 !!"); }));
    settle(*window);
    EXPECT_EQ("4", mark->background);
    EXPECT_EQ(1, unsentRows()) << "the edit waits for the next push";

    close(window);
    EXPECT_EQ(0, unsentRows());
    const QJsonArray marks = liveServerMarks();
    // One mark, not two: the edit changes the delivered mark in place.
    ASSERT_EQ(1, marks.size());
    EXPECT_EQ(QStringLiteral("4"), marks.at(0).toObject().value("background").toString());
}

TEST_F(MarkSync, AColourChangeAndADeletionOnOneDeviceReachTheOther)
{
    auto window = open();
    highlight(*window, 0);
    highlight(*window, 10);
    settle(*window);
    // A mark is looked up by its start position as a number, so the start of the shown page finds
    // the highlight made at offset 0.
    const long long first = window->shownStart();
    close(window);

    useDevice(deviceB);
    auto other = open();
    settle(*other);
    StressService* theirs = other->reader->getStressUIService()->getStore();
    EXPECT_EQ(2, theirs->textStressMemorySize());
    // Kept for the last check, where the second fetch on this device must move the time further
    // on.
    const qint64 synced = other->reader->getConfigCoreService()->getStressLastUpdateTimes();
    EXPECT_GT(synced, 0);
    close(other);

    useDevice(deviceA);
    window = open();
    settle(*window);
    Stress* recoloured = window->reader->getTextStress(first)->getStress();
    window->reader->showSelectMenu(recoloured, false, QPoint(100, 100));
    window->reader->getSelectMenu()->menu()->findChild<QPushButton*>(QStringLiteral("2"))->click();
    window->reader->runClose();
    // Rebuilds the number of the second mark: decode the first position, move its element index on
    // by 10, as in highlight(*window, 10), and encode it again.
    Position second;
    second.fromNumber(first);
    second.setElementIndex(second.getElementIndex() + 10);
    Stress* deleted = window->reader->getTextStress(second.getCurrentNumber())->getStress();
    window->reader->showSelectMenu(deleted, false, QPoint(100, 100));
    // On a stored mark the "cancel" button deletes it, as the lookup below confirms.
    click(*window, QStringLiteral("cancel"));
    settle(*window);
    EXPECT_EQ(nullptr, window->reader->getTextStress(second.getCurrentNumber()));
    close(window);

    useDevice(deviceB);
    other = open();
    settle(*other);
    // The store has to be fetched again, because the earlier pointer belongs to the window that
    // was closed.
    theirs = other->reader->getStressUIService()->getStore();
    EXPECT_EQ(1, theirs->textStressMemorySize());
    ASSERT_NE(nullptr, theirs->getTextStress(first));
    EXPECT_EQ("2", theirs->getTextStress(first)->getStress()->background);
    EXPECT_EQ(nullptr, theirs->getTextStress(second.getCurrentNumber()));
    EXPECT_GT(other->reader->getConfigCoreService()->getStressLastUpdateTimes(), synced);
}

TEST_F(MarkSync, AFetchThatFindsNothingLeavesTheSyncTimeAndAFailureShowsItsMessage)
{
    auto window = open();
    settle(*window);
    // An empty answer is not recorded as a sync, so the time keeps its starting value of 0.
    EXPECT_EQ(0, window->reader->getConfigCoreService()->getStressLastUpdateTimes());
    EXPECT_TRUE(window->hub.callsOf("showMessage").isEmpty()) << "no marks yet is no error";
    // The first window goes before the fault is scripted, so the failure meets the fetch of the
    // second one.
    window.reset();

    server->scriptFault(kFetch, standin::Fault::status(500, "down"));
    window = open();
    settle(*window);
    const QList<FakeHub::Call> messages = window->hub.callsOf("showMessage");
    ASSERT_EQ(1, messages.size());
    EXPECT_EQ(QStringLiteral("down"), messages.first().arguments.first().toString());
}

TEST_F(MarkSync, TheGuestFetchesAndPushesNothing)
{
    // Cleared before the window opens, so that a fetch during opening would show up too.
    server->clearRequestLog();
    auto window = open(User::NoneLoginUserId);
    settle(*window);
    // Gives the guest a mark of his own; without one, an empty log would say nothing about pushes.
    window->reader->operBookMark(true);
    settle(*window);
    close(window);
    EXPECT_TRUE(server->requestLog().empty());
}

// A close while a fetch, a requested push or the closing push still waits
// for its answer: the store lives on with the job (AddressSanitizer watches).
TEST_F(MarkSync, AClosingWindowLeavesItsWaitingJobsAStore)
{
    for (const char* path : {kFetch, kPush}) {
        SCOPED_TRACE(path);
        auto window = open();
        highlight(*window, 0);
        settle(*window);
        server->scriptFault(path, standin::Fault::delay(800, 2));
        // A fetch belongs to opening a window, so that round needs a new window after the fault is
        // set. The push can be requested in the window already open.
        if (std::string(path) == kFetch) {
            window.reset();
            window = open();
        } else {
            answerUpload(QStringLiteral("继续上传"));
            window->reader->getStressUIService()->manualUploadStress();
        }
        // Closing straight away, without settling, is what leaves the delayed job waiting.
        close(window);
        // A fault that was not used up would otherwise reach into the next round.
        server->clearFaults();
    }
    EXPECT_EQ(0, unsentRows());
    // Both rounds mark offset 0, so the server ends with one mark.
    EXPECT_EQ(1, liveServerMarks().size());
}

// The book reopened while the closing push still waits for its answer: what
// the reader changes in the new window stands, and goes with its push.
TEST_F(MarkSync, ALateClosingPushAnswerLeavesWhatTheReopenedWindowChanged)
{
    struct Change {
        const char* name;
        // Takes the number and not a Stress, since the mark has to be looked up in the reopened
        // window.
        std::function<void(OpenedWindow&, long long)> make;
        bool deleted;
    } changes[] = {
        {"recolour",
         [](OpenedWindow& w, long long number) {
             w.reader->showSelectMenu(w.reader->getTextStress(number)->getStress(), false, QPoint(100, 100));
             w.reader->getSelectMenu()->menu()->findChild<QPushButton*>(QStringLiteral("2"))->click();
             w.reader->runClose();
         },
         false},
        {"delete", [](OpenedWindow& w, long long number) { w.reader->deleteStress(number); }, true},
    };
    // Moves on by 20 each round, so the deletion does not meet the recoloured mark that stays on
    // the server.
    int from = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        auto window = open();
        const long long number = highlight(*window, from)->getNumber();
        from += 20;
        settle(*window);
        ASSERT_EQ(1, unsentRows());

        // The closing push waits at the note server until the change is written.
        const int pushes = requestsTo(kPush);
        server->scriptFault(kPush, standin::Fault::hold(1));
        // Destroying the window starts the closing push but must not wait for its answer, which
        // comes only after releaseHeld().
        window.reset();
        window = open();
        change.make(*window, number);
        // The change has to be in its row before the answer is let go, or the answer would not be
        // late.
        window->reader->getReaderService()->getAbstractReadService()->getPool()->waitForDone();
        // Waits until the push has reached the server, so that releaseHeld() has a request to
        // release.
        ASSERT_TRUE(waitFor([&] { return requestsTo(kPush) > pushes; }));
        server->releaseHeld();
        finishJobs();

        QList<Stress*> held = rows();
        const auto row = std::find_if(held.begin(), held.end(), [&](Stress* s) { return s->getNumber() == number; });
        ASSERT_NE(row, held.end());
        // The answer confirms the state that was sent, not the newer one. If it set upload to 1
        // here, the change would never go out.
        EXPECT_EQ(0, (*row)->upload) << "the change waits for its push";
        // A deletion keeps its row with the flag set, because that row is what carries the
        // deletion to the server.
        EXPECT_EQ(change.deleted ? 1 : 0, (*row)->deleted);
        if (!change.deleted) {
            EXPECT_EQ("2", (*row)->background);
        }
        qDeleteAll(held);
        close(window);
        bool onServer = false;
        for (const QJsonValue& mark : liveServerMarks()) {
            // Read as a 64-bit value, since toInt() falls back to its default for numbers beyond
            // the int range.
            if (mark.toObject().value("startNumber").toVariant().toLongLong() != number) continue;
            onServer = true;
            if (!change.deleted) {
                EXPECT_EQ(QStringLiteral("2"), mark.toObject().value("background").toString());
            }
        }
        EXPECT_EQ(!change.deleted, onServer);
    }
}

}  // namespace
