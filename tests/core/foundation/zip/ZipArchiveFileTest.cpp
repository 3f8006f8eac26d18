/*
 * Tests how one opened archive is shared by the streams of its entries. The entry cache hands out
 * the archive file as a shared pointer; as long as a caller keeps it, streams made through
 * FileService read from it, also from several threads. Reads name their own offset, so they do not
 * depend on a common position.
 */
#include "core/foundation/zip/ZipArchiveFile.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "tests/support/StreamContents.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

// Builds repeatable text such as "a0 b1 c2 " from the seed. The letter cycles every 17 steps and
// the number every 1013, so the whole pattern repeats only after 17221 steps and a read from a
// wrong offset is likely to show.
std::string textOf(char seed, std::size_t size)
{
    std::string text;
    for (std::size_t i = 0; text.size() < size; ++i) {
        text += static_cast<char>(seed + i % 17);
        text += std::to_string(i % 1013) + " ";
    }
    // The last piece may run past the requested size, so the surplus is cut off.
    text.resize(size);
    return text;
}

class ZipArchiveFileTest : public ::testing::Test {
protected:
    // Tables are kept in a registry by path and would outlive the test, so the one for this
    // archive is dropped.
    void TearDown() override { ZipEntryCache::deleteZipEntryCache(archive); }

    std::string read(const std::string& entry)
    {
        std::unique_ptr<InputStream> stream = FileService(manager.entryPath(archive, entry)).inputStream();
        if (stream == nullptr || !stream->open()) {
            return "(not opened)";
        }
        return StreamContents::readAll(*stream, 65536);
    }

    TestFSManager manager{':'};
    TempDir dir;
    // Declared after dir, because members are initialised in order and this one calls dir.
    std::string archive = dir.file("book.epub");
};

} // namespace

// While an open of the book holds the archive, every entry stream reads through
// that one opened file: the archive's name is not even looked at again. Once
// nothing holds it, it is closed.
TEST_F(ZipArchiveFileTest, EntriesReadThroughTheHeldArchiveAndItClosesWhenLetGo)
{
    const std::string one = textOf('a', 200000);
    const std::string two = textOf('k', 3000);
    ZipFixture().deflated("one.xhtml", one).stored("two.css", two).writeTo(archive);
    std::shared_ptr<ZipArchiveFile> held = ZipEntryCache::getZipEntryCache(archive)->archiveFile();
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held, ZipEntryCache::getZipEntryCache(archive)->archiveFile());

    // On Unix an open file stays readable after its name is removed, so the reads below can
    // succeed only through the held archive.
    ASSERT_EQ(std::remove(archive.c_str()), 0);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(read("one.xhtml"), one);
        EXPECT_EQ(read("two.css"), two);
    }

    held.reset();
    // The entry table is still cached, but the archive has to be opened again by name, and that
    // name is gone.
    EXPECT_EQ(read("two.css"), "(not opened)");
    EXPECT_EQ(ZipEntryCache::getZipEntryCache(archive)->archiveFile(), nullptr);
}

// The parse threads read entries of one archive at the same time.
TEST_F(ZipArchiveFileTest, ThreadsReadTheirEntriesThroughOneArchiveFile)
{
    std::vector<std::string> texts;
    ZipFixture zip;
    for (int i = 0; i < 4; ++i) {
        texts.push_back(textOf(static_cast<char>('a' + i), 50000 + 7000 * i));
        zip.deflated("c" + std::to_string(i), texts.back());
    }
    zip.writeTo(archive);
    const std::shared_ptr<ZipArchiveFile> held = ZipEntryCache::getZipEntryCache(archive)->archiveFile();
    ASSERT_NE(held, nullptr);
    // Each thread writes only its own int, so no lock is needed; vector<bool> would pack
    // neighbouring results into shared bytes.
    std::vector<int> matches(texts.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // The index is captured by value because the loop goes on changing it; everything else is
        // captured by reference and outlives the joins below.
        threads.emplace_back([&, i] {
            for (int round = 0; round < 20; ++round) {
                matches[i] += read("c" + std::to_string(i)) == texts[i] ? 1 : 0;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(matches, std::vector<int>(texts.size(), 20));
}

// Reads and skips name their offset and stop at the archive's end, whether the
// archive is a file on disk or an entry of another archive.
TEST_F(ZipArchiveFileTest, ReadsAndSkipsStopAtTheEnd)
{
    const std::string bytes = textOf('q', 5000);
    const std::string inner = dir.write("inner.zip", bytes);
    ZipFixture().stored("inner.zip", bytes).writeTo(archive);
    // Both paths lead to the same 5000 bytes, so the same offsets and counts must hold for each.
    for (const std::string& path : {inner, manager.entryPath(archive, "inner.zip")}) {
        SCOPED_TRACE(path);
        const std::shared_ptr<ZipArchiveFile> file = ZipArchiveFile::open(path);
        ASSERT_NE(file, nullptr);
        std::string buffer(100, '\0');
        // Only 5000 - 4950 = 50 bytes are left, so a request for 100 is cut to 50.
        EXPECT_EQ(file->readAt(4950, buffer.data(), 100), 50u);
        EXPECT_EQ(buffer.substr(0, 50), bytes.substr(4950));
        EXPECT_EQ(file->readAt(10, buffer.data(), 100), 100u);
        EXPECT_EQ(buffer, bytes.substr(10, 100));
        // A null buffer skips instead of copying, and is cut at the end in the same way: 5000 -
        // 4990 = 10.
        EXPECT_EQ(file->readAt(4990, nullptr, 100), 10u);
        // An offset past the end gives 0 bytes and does not count as a failure.
        EXPECT_EQ(file->readAt(6000, buffer.data(), 100), 0u);
        EXPECT_FALSE(file->failed());
    }
    EXPECT_EQ(ZipArchiveFile::open(dir.file("missing.zip")), nullptr);
    EXPECT_EQ(ZipArchiveFile::open(dir.path()), nullptr);
}
