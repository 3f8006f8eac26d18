// A real EPUB parsed end to end by the core while the Qt side's file system and
// logger are installed, against the same parse through the core's own hooks.
#include "app/foundation/hook/QTFSManager.h"
#include "app/foundation/hook/QTLogProducter.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/host/BookParserFinishedData.h"
#include "core/parse/host/ParseResult.h"
#include "tests/support/Corpus.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/MessageCapture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct ParseOutcome {
    int pages = 0;
    std::string blockData;  // the forward pass's data file
};

// One parse of the book from its first block into cache; fails the test on error.
ParseOutcome parse(const std::string& path, const std::string& id, const TempDir& cache) {
    Book book;
    book.bookId = id;
    book.path = path;
    FakeClientService client(book, cache.path());
    BookDataService facade(&book, "", &client, false);
    std::string information;
    ParseOutcome outcome;
    const int result = facade.parse(Position::makeStaticNumber(0, 0, 0), true, Mac, &information);
    EXPECT_EQ(result, ParseResult::Success) << information;
    outcome.pages = BookParserFinishedData(&book).getTotalPageCount();
    outcome.blockData = TempDir::read(client.getDataPath("a_"));
    facade.clear();
    return outcome;
}

class QtHooksParseTest : public ::testing::Test {
protected:
    void SetUp() override {
        book = Corpus::book("live-manual-en.epub");
        if (book.empty()) GTEST_SKIP() << "live-manual-en.epub is not available";
    }
    void TearDown() override {
        FSManager::deleteInstance();
        LogInstanceProducer::install(nullptr);
    }
    static void installQtHooks() {
        QTLogProducter::createProducterInstance();
        QTFSManager::createInstance();
    }
    std::string book;
};

TEST_F(QtHooksParseTest, ARealEpubGivesTheSamePagesAndBlockDataThroughTheQtHooks) {
    TempDir coreCache;
    const ParseOutcome core = parse(book, "hooks-core", coreCache);
    ASSERT_GT(core.pages, 0);
    ASSERT_FALSE(core.blockData.empty());

    installQtHooks();
    MessageCapture capture;
    TempDir qtCache;
    const ParseOutcome qt = parse(book, "hooks-qt", qtCache);
    EXPECT_EQ(qt.pages, core.pages);
    EXPECT_TRUE(qt.blockData == core.blockData) << "block data written through the Qt output stream differs";
    EXPECT_FALSE(capture.texts().isEmpty()) << "the core's log lines come through the Qt logger";
}

TEST_F(QtHooksParseTest, AFreshParseAfterAnInterruptedOneDoesNotAppendToStaleBlockData) {
    TempDir coreCache;
    const ParseOutcome clean = parse(book, "hooks-clean", coreCache);

    installQtHooks();
    MessageCapture quiet;
    TempDir cache;
    // An interrupted parse leaves part of a data file and no parse cache behind.
    Book probe;
    probe.path = book;
    const std::string dataFile = FakeClientService(probe, cache.path()).getDataPath("a_");
    const std::string stale =
        cache.write(std::filesystem::path(dataFile).filename().string(), clean.blockData.substr(0, 4096));
    ASSERT_TRUE(std::filesystem::equivalent(stale, dataFile));

    const ParseOutcome fresh = parse(book, "hooks-fresh", cache);
    EXPECT_EQ(fresh.pages, clean.pages);
    EXPECT_TRUE(fresh.blockData == clean.blockData) << "the recorded offsets would point at the stale bytes";
}

}  // namespace
