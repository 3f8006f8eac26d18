/*
 * Checks that queued chapter files reach the disk, followed by one last file that vouches for
 * them. Each test adds files, closes the queue with the last file and then calls finish for the
 * result. Both run with and without a thread waiting in the pool, and must give the same files
 * either way.
 */
#include "core/parse/txt/ChapterFileQueue.h"

#include "tests/support/PoolThreads.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A pool with one thread waiting in it, or none.
void prepare(ParseThreadPool& pool, bool threadWaits)
{
    if (threadWaits) {
        ASSERT_TRUE(PoolThreads::keepWaiting(pool, 1));
        ASSERT_EQ(pool.waiting(), 1);
    }
}

TEST(ChapterFileQueueTest, WritesEveryFileAndThenTheLastOneOnAWaitingThreadOrOnTheCaller)
{
    for (const bool threadWaits : {false, true}) {
        SCOPED_TRACE(threadWaits ? "a thread waits" : "no thread waits");
        // The pool is declared before the queue that refers to it, so it is destroyed after it.
        ParseThreadPool pool;
        prepare(pool, threadWaits);
        TempDir dir;
        // Includes a large text and an empty one; the empty one must still read back as empty.
        const std::vector<std::string> texts = {"<p>one</p>", std::string(100000, 'x'), "", "three"};
        ChapterFileQueue queue(pool);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            queue.add(dir.file("c" + std::to_string(i)), texts[i]);
            // The waiting thread stays with the queue until it is closed.
            EXPECT_EQ(pool.waiting(), 0);
        }
        queue.close(dir.file("catalog"), "every chapter");
        // A value that finish has to clear, which shows that success leaves an empty string here.
        std::string failed = "untouched";
        EXPECT_TRUE(queue.finish(failed));
        EXPECT_EQ(failed, "");
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(TempDir::read(dir.file("c" + std::to_string(i))), texts[i]) << i;
        }
        EXPECT_EQ(TempDir::read(dir.file("catalog")), "every chapter");
        EXPECT_FALSE(std::filesystem::exists(dir.file("catalog.tmp")));
        // After finish the borrowed thread is back in the pool.
        EXPECT_EQ(pool.waiting(), threadWaits ? 1 : 0);
    }
}

TEST(ChapterFileQueueTest, ReportsTheFirstUnwritableFileInTheOrderGivenAndWritesTheOthers)
{
    // Files that cannot be written lie in a missing folder; the last file
    // marks the others written, so it is written only when they all were.
    struct Case {
        const char* what;
        std::vector<std::string> files;
        std::string last;
        std::string failed;
    };
    // In the first case two files fail, and "missing/b" is named because it was added before
    // "missing/d", whichever thread does the writing. In the second only the last file fails, so
    // it is the one named.
    const std::vector<Case> cases = {
        {"chapters", {"a", "missing/b", "c", "missing/d"}, "catalog", "missing/b"},
        {"the last file", {"a", "c"}, "missing/catalog", "missing/catalog"},
    };
    for (const Case& c : cases) {
        for (const bool threadWaits : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (threadWaits ? ", a thread waits" : ", no thread waits"));
            ParseThreadPool pool;
            prepare(pool, threadWaits);
            TempDir dir;
            ChapterFileQueue queue(pool);
            for (const std::string& file : c.files) {
                // Each file holds its own relative name, which the reads below compare.
                queue.add(dir.file(file), file);
            }
            queue.close(dir.file(c.last), "every chapter");
            std::string failed;
            EXPECT_FALSE(queue.finish(failed));
            EXPECT_EQ(failed, dir.file(c.failed));
            EXPECT_EQ(TempDir::read(dir.file("a")), "a");
            EXPECT_EQ(TempDir::read(dir.file("c")), "c");
            EXPECT_FALSE(std::filesystem::exists(dir.file(c.last)));
            // No temporary file may stay behind when the last file is held back or fails.
            EXPECT_FALSE(std::filesystem::exists(dir.file(c.last + ".tmp")));
        }
    }
}

} // namespace
