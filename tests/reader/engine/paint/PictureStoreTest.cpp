#include "reader/engine/paint/PictureDecoder.h"
#include "reader/engine/paint/PictureStore.h"

#include <QBuffer>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace {

QImage filled(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::green);
    return picture;
}

PictureStore::Request request(const char* name, QSize size = QSize(10, 10), bool grey = false)
{
    return {{name, size, grey}, {"book.epub", name, false}};
}

TEST(PictureStoreTest, KeepsTheMostRecentlyUsedPicturesWithinItsBytes)
{
    // Two pictures of 10 x 10 (400 bytes and 256 per entry each) fit.
    PictureStore store(1400);
    for (const char* name : {"a", "b"}) {
        store.put(request(name).key, filled(10, 10));
    }
    QImage found;
    EXPECT_TRUE(store.find(request("a").key, &found));  // a is now the most recent
    store.put(request("c").key, filled(10, 10));        // b goes
    EXPECT_EQ(store.count(), 2u);
    EXPECT_FALSE(store.find(request("b").key, &found));
    EXPECT_TRUE(store.find(request("a").key, &found));
    EXPECT_LE(store.bytesKept(), 1400u);

    // One picture beyond the budget stays alone; an unreadable one counts too.
    store.beginPaint();
    store.put(request("big", QSize(100, 100)).key, filled(100, 100));
    EXPECT_EQ(store.count(), 1u);
    EXPECT_TRUE(store.find(request("big", QSize(100, 100)).key, &found));
    store.beginPaint();
    store.put(request("broken").key, QImage());
    EXPECT_TRUE(store.find(request("broken").key, &found));
    EXPECT_TRUE(found.isNull());
    EXPECT_EQ(store.bytesKept(), 256u);
}

TEST(PictureStoreTest, ThePicturesOfTheLatestPaintStayPastTheBudget)
{
    // Room for one picture: a page of two keeps both until the next paint,
    // so its repaint does not ask for them again.
    PictureStore store(700);
    PictureStore::Request next;
    store.beginPaint();
    QImage found;
    for (const char* name : {"left", "right"}) {
        EXPECT_FALSE(store.find(request(name).key, &found));
        store.ask(request(name), true, true);
    }
    while (store.next(&next)) {
        store.put(next.key, filled(10, 10));
    }
    store.beginPaint();
    EXPECT_TRUE(store.find(request("left").key, &found));
    EXPECT_TRUE(store.find(request("right").key, &found));
    EXPECT_FALSE(store.ask(request("left"), true, true));
    // A picture made meanwhile stays too, until something else is made.
    store.put(request("ahead").key, filled(10, 10));
    EXPECT_EQ(store.count(), 3u);
    // The next paint shows left only: the rest may go.
    store.beginPaint();
    EXPECT_TRUE(store.find(request("left").key, &found));
    store.put(request("other").key, filled(10, 10));
    EXPECT_EQ(store.count(), 2u);
    EXPECT_TRUE(store.find(request("left").key, &found));
    EXPECT_TRUE(store.find(request("other").key, &found));
}

// Pictures no page preparation asks for any more (passed by the turns) are
// kept only within the spare bytes, the least recently drawn or made going
// first; those asked for and those of the latest paint stay.
TEST(PictureStoreTest, PicturesNoPreparationAsksForAnyMoreAreKeptWithinTheSpareBytes)
{
    // Room for one spare picture of 10 x 10 (656 bytes).
    PictureStore store(1 << 20, 700);
    auto prepare = [&store](std::initializer_list<const char*> names) {
        store.beginWants();
        for (const char* name : names) {
            store.ask(request(name), false, false);
        }
        store.endWants();
        PictureStore::Request next;
        while (store.next(&next)) {
            store.put(next.key, filled(10, 10));
        }
    };
    QImage found;
    prepare({"a", "b"});
    store.beginPaint();
    EXPECT_TRUE(store.find(request("a").key, &found));
    prepare({"c"});  // b is spare, and fits
    EXPECT_EQ(store.count(), 3u);
    prepare({"d"});  // b and c are spare: b goes, a was painted last
    EXPECT_EQ(store.count(), 3u);
    EXPECT_FALSE(store.find(request("b").key, &found));
    EXPECT_TRUE(store.find(request("c").key, &found));
    // A kept picture asked for again is wanted again: a, drawn before c,
    // would go otherwise.
    store.beginPaint();
    EXPECT_TRUE(store.find(request("d").key, &found));
    prepare({"a", "d"});
    EXPECT_EQ(store.count(), 3u);
    // Nothing of the latest paint: a, c and d are spare; a and c go.
    store.beginPaint();
    prepare({"e"});
    EXPECT_EQ(store.count(), 2u);
    EXPECT_TRUE(store.find(request("d").key, &found));
    EXPECT_TRUE(store.find(request("e").key, &found));
    // Once the turns pause no spare picture stays, not even within the bytes.
    store.beginPaint();
    EXPECT_TRUE(store.find(request("e").key, &found));
    prepare({"f"});
    store.forgetSpare();
    EXPECT_EQ(store.count(), 2u);
    EXPECT_FALSE(store.find(request("d").key, &found));
    EXPECT_TRUE(store.find(request("e").key, &found));
    EXPECT_TRUE(store.find(request("f").key, &found));
}

// A picture is as wanted as the latest preparation that asked for it, also
// when it is made after later preparations: one asked for ahead of a page the
// turns have passed is spare, and goes once the turns pause.
TEST(PictureStoreTest, APictureMadeAfterThePreparationsMovedOnIsWantedAsItWasAsked)
{
    PictureStore store;
    store.beginWants();
    store.ask(request("passed"), false, false);
    store.ask(request("again"), false, false);
    store.endWants();
    store.beginWants();
    store.ask(request("shown"), true, false);
    store.ask(request("again"), false, false);
    store.endWants();
    PictureStore::Request next;
    while (store.next(&next)) {
        store.put(next.key, filled(10, 10));
    }
    store.forgetSpare();
    QImage found;
    EXPECT_FALSE(store.find(request("passed").key, &found));
    EXPECT_TRUE(store.find(request("again").key, &found));
    EXPECT_TRUE(store.find(request("shown").key, &found));
    EXPECT_EQ(store.count(), 2u);
}

TEST(PictureStoreTest, MakesUrgentRequestsFirstAndAsksOnceForEachPicture)
{
    PictureStore store;
    // The caller starts a decoder for each, up to the most that run.
    std::vector<std::string> ahead;
    for (int k = 1; k <= PictureStore::MostDecoders; ++k) {
        ahead.push_back("ahead-" + std::to_string(k));
        EXPECT_TRUE(store.ask(request(ahead.back().c_str()), false, false)) << k;
    }
    EXPECT_FALSE(store.ask(request("ahead-1"), false, false));
    EXPECT_FALSE(store.ask(request("shown"), true, false));  // all run already
    EXPECT_FALSE(store.ask(request("ahead-2"), true, false));  // wanted now: moves first

    std::vector<QString> order;
    PictureStore::Request next;
    while (store.next(&next)) {
        order.push_back(next.key.name);
        store.put(next.key, filled(10, 10));
    }
    std::vector<QString> expected{"ahead-2", "shown", "ahead-1"};
    for (std::size_t k = 2; k < ahead.size(); ++k) {
        expected.push_back(QString::fromStdString(ahead[k]));
    }
    EXPECT_EQ(order, expected);
    // Kept: not asked for again. Another size is another picture, and stands
    // in for it meanwhile.
    EXPECT_FALSE(store.ask(request("shown"), true, true));
    EXPECT_TRUE(store.ask(request("shown", QSize(20, 20)), true, true));
    EXPECT_EQ(store.findOtherSize("shown", false).size(), QSize(10, 10));
    EXPECT_TRUE(store.findOtherSize("shown", true).isNull());
}

TEST(PictureStoreTest, TellsItsListenerOnceWhenAPicturePaintedWithoutIsMade)
{
    PictureStore store;
    int told = 0;
    store.setListener([&told] { ++told; });
    store.ask(request("ahead"), false, false);
    store.ask(request("shown"), true, true);
    store.ask(request("shown"), true, true);  // painted without again before it is made
    EXPECT_EQ(store.paintedWithout(), 1);
    PictureStore::Request next;
    while (store.next(&next)) {
        store.put(next.key, filled(10, 10));
    }
    EXPECT_EQ(told, 1);
    store.setListener({});
    store.ask(request("later"), true, true);
    while (store.next(&next)) {
        store.put(next.key, filled(10, 10));
    }
    EXPECT_EQ(told, 1);
}

// The complete page is up once the pictures its paint went without are made:
// a wait for them does not wait for the pictures asked for ahead.
TEST(PictureStoreTest, AWaitForThePicturesPaintedWithoutEndsWhileThoseAheadAreMade)
{
    PictureStore store;
    store.waitUntilAwaitedMade();  // nothing asked: no wait

    ASSERT_TRUE(store.ask(request("ahead"), false, false));
    store.ask(request("shown"), true, true);
    std::promise<void> aheadTaken;
    std::promise<void> aheadMayGo;
    std::thread decoder([&] {
        PictureStore::Request next;
        while (store.next(&next)) {
            if (next.key.name == QLatin1String("ahead")) {
                aheadTaken.set_value();
                aheadMayGo.get_future().wait();
            }
            store.put(next.key, filled(10, 10));
        }
    });
    auto waited = std::async(std::launch::async, [&store] { store.waitUntilAwaitedMade(); });
    aheadTaken.get_future().wait();
    // Bounds only a hang: "ahead" is made after the wait ends.
    const bool ended = waited.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    QImage found;
    EXPECT_TRUE(ended);
    EXPECT_TRUE(store.find(request("shown").key, &found));
    EXPECT_FALSE(store.find(request("ahead").key, &found));
    aheadMayGo.set_value();
    decoder.join();
    waited.wait();
    EXPECT_TRUE(store.find(request("ahead").key, &found));
}

// A picture the shown page waits for is made while a large one asked for
// ahead is still in hand.
TEST(PictureStoreTest, APictureWantedNowIsMadeWhileAnotherIsInHand)
{
    auto store = std::make_shared<PictureStore>();
    std::promise<void> slowInHand;
    std::promise<void> slowMayGo;
    const std::shared_future<void> mayGo = slowMayGo.get_future().share();
    const PictureDecoder::Read read = [&](const std::string&, const std::string& entry) {
        if (entry == "slow") {
            slowInHand.set_value();
            mayGo.wait();
        }
        return QByteArray();
    };
    ASSERT_TRUE(store->ask(request("slow"), false, false));
    PictureDecoder::pool()->start(new PictureDecoder(store, "book.epub", read));
    slowInHand.get_future().wait();
    const bool started = store->ask(request("quick"), true, true);
    EXPECT_TRUE(started) << "a second decoder";
    if (started) {
        PictureDecoder::pool()->start(new PictureDecoder(store, "book.epub", read));
    }
    auto waited = std::async(std::launch::async, [&store] { store->waitUntilAwaitedMade(); });
    // Bounds only a hang: "slow" is made after the wait ends.
    EXPECT_EQ(waited.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    QImage found;
    EXPECT_TRUE(store->find(request("quick").key, &found));
    EXPECT_FALSE(store->find(request("slow").key, &found));
    slowMayGo.set_value();
    waited.wait();
    store->waitUntilMade();
    EXPECT_TRUE(store->find(request("slow").key, &found));
}

// Pages a turn or two ahead keep both decoders busy; a picture the shown page
// went without then gets one more decoder rather than wait behind them, and
// that decoder makes nothing asked for ahead.
TEST(PictureStoreTest, PicturesPaintedWithoutAreMadeWhileEveryDecoderHasOneAheadInHand)
{
    auto store = std::make_shared<PictureStore>();
    std::promise<void> heldInHand;
    std::promise<void> heldMayGo;
    const std::shared_future<void> mayGo = heldMayGo.get_future().share();
    std::atomic<int> held{0};
    std::atomic<int> others{0};
    const PictureDecoder::Read read = [&](const std::string&, const std::string& entry) {
        if (entry.rfind("held", 0) == 0) {
            if (++held == PictureStore::MostDecoders) {
                heldInHand.set_value();
            }
            mayGo.wait();
        } else {
            ++others;
        }
        return QByteArray();
    };
    const auto ask = [&store, &read](const char* name, bool urgent, bool awaited) {
        const bool started = store->ask(request(name), urgent, awaited);
        if (started) {
            PictureDecoder::pool()->start(new PictureDecoder(store, "book.epub", read));
        }
        return started;
    };
    std::vector<std::string> heldNames;
    for (int k = 1; k <= PictureStore::MostDecoders; ++k) {
        heldNames.push_back("held-" + std::to_string(k));
        ASSERT_TRUE(ask(heldNames.back().c_str(), false, false)) << k;
    }
    EXPECT_FALSE(ask("ahead-1", false, false));
    EXPECT_FALSE(ask("ahead-2", false, false));
    heldInHand.get_future().wait();
    EXPECT_FALSE(ask("soon", true, false)) << "not painted without: it waits its turn";
    // Asked for ahead, then painted without: it wants the extra decoder too.
    EXPECT_TRUE(ask("ahead-2", true, true)) << "one more decoder";
    // Made by that decoder, or by another extra one should that one have ended meanwhile.
    ask("shown", true, true);
    auto waited = std::async(std::launch::async, [&store] { store->waitUntilAwaitedMade(); });
    // Bounds only a hang: the pictures in hand are made after the wait ends.
    EXPECT_EQ(waited.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    QImage found;
    EXPECT_TRUE(store->find(request("ahead-2").key, &found));
    EXPECT_TRUE(store->find(request("shown").key, &found));
    EXPECT_FALSE(store->find(request("held-1").key, &found));
    EXPECT_EQ(others.load(), 2) << "nothing asked for ahead alone";
    heldMayGo.set_value();
    waited.wait();
    store->waitUntilMade();
    heldNames.insert(heldNames.end(), {"ahead-1", "soon"});
    for (const std::string& name : heldNames) {
        EXPECT_TRUE(store->find(request(name.c_str()).key, &found)) << name;
    }
}

// The decoders' side of it, step by step: past MostDecoders a decoder takes
// only pictures a paint went without, wherever they are queued, and none is
// started while a decoder is between pictures or makes one painted without.
TEST(PictureStoreTest, TheExtraDecoderEndsWhenNoPicturePaintedWithoutIsQueued)
{
    PictureStore store;
    PictureStore::Request next;
    // Decoders past the first two hold pictures asked for ahead throughout.
    for (int k = 3; k <= PictureStore::MostDecoders; ++k) {
        ASSERT_TRUE(store.ask(request(("busy-" + std::to_string(k)).c_str()), false, false));
        ASSERT_TRUE(store.next(&next));
    }
    ASSERT_TRUE(store.ask(request("ahead-1"), false, false));
    ASSERT_TRUE(store.ask(request("ahead-2"), false, false));
    store.ask(request("ahead-3"), false, false);
    ASSERT_TRUE(store.next(&next));  // the first decoder's picture in hand
    EXPECT_FALSE(store.ask(request("shown-1"), true, true)) << "the second decoder is about to take it";
    ASSERT_TRUE(store.next(&next));
    EXPECT_EQ(next.key.name, "shown-1");
    EXPECT_FALSE(store.ask(request("shown-2"), true, true)) << "a decoder makes one painted without";
    store.put(next.key, filled(10, 10));
    ASSERT_TRUE(store.next(&next));
    EXPECT_EQ(next.key.name, "shown-2");
    store.put(next.key, filled(10, 10));
    ASSERT_TRUE(store.next(&next));
    EXPECT_EQ(next.key.name, "ahead-2");
    // Every decoder holds a picture asked for ahead. The next page's
    // preparation then puts its own pictures first.
    EXPECT_TRUE(store.ask(request("shown-3"), true, true));
    EXPECT_FALSE(store.ask(request("next-page"), true, false));
    PictureStore::Request extra;
    ASSERT_TRUE(store.next(&extra));
    EXPECT_EQ(extra.key.name, "shown-3");
    store.put(extra.key, filled(10, 10));
    EXPECT_FALSE(store.next(&extra)) << "the rest is left to the two";
    store.put(next.key, filled(10, 10));
    ASSERT_TRUE(store.next(&next));
    EXPECT_EQ(next.key.name, "next-page");
}

// The application's end (and a closed book) leaves what no painter will draw:
// a decoder ends once the picture in its hands is made, and a store asked
// again afterwards starts a decoder of its own.
TEST(PictureStoreTest, StoppedDecodersEndAfterThePictureInHandAndForgetTheRest)
{
    // A thread for each of the store's decoders, and one for another book's.
    QThreadPool* decoding = PictureDecoder::pool();
    const int threads = decoding->maxThreadCount();
    decoding->setMaxThreadCount(PictureStore::MostDecoders + 1);
    auto store = std::make_shared<PictureStore>();
    std::promise<void> inHand;
    std::promise<void> gate;
    const std::shared_future<void> opened = gate.get_future().share();
    std::atomic<int> reads{0};
    const PictureDecoder::Read slowRead = [&](const std::string&, const std::string&) {
        const int read = ++reads;
        if (read <= PictureStore::MostDecoders) {
            if (read == PictureStore::MostDecoders) {
                inHand.set_value();
            }
            opened.wait();  // each decoder has a picture in hand when the stop comes
        }
        return QByteArray();
    };
    for (int i = 0; i < 20; ++i) {
        const QString name = QString::number(i);
        if (store->ask(request(qPrintable(name)), false, false)) {
            PictureDecoder::pool()->start(new PictureDecoder(store, "book.epub", slowRead));
        }
    }
    inHand.get_future().wait();
    // Another book's decoder finds one more picture to make in each it reads,
    // so it ends only when the stop has reached it: then the first picture may
    // be finished.
    auto other = std::make_shared<PictureStore>(0);
    std::atomic<int> otherAsked{0};
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);  // bounds a stop that never comes
    PictureDecoder::Read endless;
    endless = [&other, &otherAsked, &endless, until](const std::string&, const std::string&) {
        if (std::chrono::steady_clock::now() < until &&
            other->ask(request(qPrintable(QString::number(++otherAsked))), false, false)) {
            // Its second decoder waits for a thread until the stop.
            PictureDecoder::pool()->start(new PictureDecoder(other, "other.epub", endless));
        }
        return QByteArray();
    };
    ASSERT_TRUE(other->ask(request("0"), false, false));
    PictureDecoder::pool()->start(new PictureDecoder(other, "other.epub", endless));
    std::thread release([&other, &gate] {
        other->waitUntilMade();
        gate.set_value();
    });
    PictureDecoder::stopAll();
    release.join();
    EXPECT_EQ(reads.load(), PictureStore::MostDecoders) << "only the pictures in hand";
    store->waitUntilMade();
    EXPECT_EQ(store->count(), static_cast<std::size_t>(PictureStore::MostDecoders));

    // Forgotten, not lost: asked again, it is made again.
    ASSERT_TRUE(store->ask(request("7"), true, false));
    PictureDecoder::pool()->start(new PictureDecoder(store, "book.epub", slowRead));
    store->waitUntilMade();
    EXPECT_EQ(reads.load(), PictureStore::MostDecoders + 1);
    decoding->setMaxThreadCount(threads);
}

TEST(PictureStoreTest, TheDecoderMakesPicturesAtTheirShownSizeGreyOrFillingTheirArea)
{
    QImage source(40, 20, QImage::Format_RGB32);
    source.fill(QColor(200, 40, 40));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    source.save(&buffer, "PNG");

    struct Case {
        QSize size;
        bool grey;
        bool fill;
        QSize made;
    };
    for (const Case& c : {Case{QSize(20, 10), false, false, QSize(20, 10)},
                          Case{QSize(), false, false, QSize(40, 20)},
                          Case{QSize(80, 80), false, true, QSize(160, 80)}, Case{QSize(40, 20), true, false, QSize(40, 20)}}) {
        PictureStore::Request r{{"p", c.size, c.grey}, {"", "p", c.fill}};
        const QImage made = PictureDecoder::make(bytes, r);
        EXPECT_EQ(made.size(), c.made);
        const QColor pixel = made.pixelColor(made.width() / 2, made.height() / 2);
        EXPECT_EQ(pixel.red() == pixel.green(), c.grey) << pixel.name().toStdString();
    }
    EXPECT_TRUE(PictureDecoder::make(QByteArray("not a picture"), request("x")).isNull());
    EXPECT_TRUE(PictureDecoder::make(QByteArray(), request("x")).isNull());
}

}  // namespace
