/*
 * Tests the table of entries built for an archive, and the registry that keeps one table per path.
 * Archives are built in memory, often altered byte by byte, written to a temporary directory and
 * then looked up. The table normally comes from the central directory, with a scan of local
 * headers as the fallback when that is missing or damaged. Entries with impossible sizes or
 * overlapping data are refused with a log line, while the others stay readable. Since a table is
 * reused until it is deleted, each path has to be written before its first lookup.
 */
#include "core/foundation/zip/ZipEntryCache.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/StreamContents.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <thread>
#include <utility>
#include <vector>

namespace {

class ZipEntryCacheTest : public ::testing::Test {
protected:
    // The registry outlives each test, so every path used is removed from it, including those
    // whose table turned out empty.
    void TearDown() override
    {
        for (const std::string& path : archives) {
            ZipEntryCache::deleteZipEntryCache(path);
        }
    }

    // Writes an archive and remembers its path for TearDown, so tests that go through here need no
    // cleanup of their own.
    std::string write(const std::string& name, const std::string& bytes)
    {
        archives.push_back(dir.write(name, bytes));
        return archives.back();
    }

    std::shared_ptr<const ZipEntryCache> table(const std::string& name, const std::string& bytes)
    {
        return ZipEntryCache::getZipEntryCache(write(name, bytes));
    }

    // Reads an entry the way a caller would, through FileService and the registry. The two markers
    // separate an entry that cannot be opened from one that opens but fails while being read.
    std::string read(const std::string& archive, const std::string& entryName)
    {
        std::unique_ptr<InputStream> stream = FileService(manager.entryPath(archive, entryName)).inputStream();
        if (stream == nullptr || !stream->open()) {
            return "<missing>";
        }
        const std::string text = StreamContents::readAll(*stream);
        return stream->failed() ? "<failed>" : text;
    }

    // The names come back sorted by byte value, which is why the expected lists below put upper
    // case before lower case whatever the order in the archive.
    static std::vector<std::string> names(const ZipEntryCache& cache)
    {
        std::vector<std::string> result;
        cache.collectFileNames(result);
        return result;
    }

    TestFSManager manager{'?'};
    TempDir dir;
    std::vector<std::string> archives;
};

// Describes an entry whose sizes and CRC follow its data in a descriptor, optionally without the
// descriptor's signature, which the zip format allows to be absent.
ZipFixture::Entry descriptorEntry(const std::string& name, const std::string& data, bool deflated,
                                  bool signature = true)
{
    ZipFixture::Entry entry;
    entry.name = name;
    entry.data = data;
    entry.deflated = deflated;
    entry.dataDescriptor = true;
    entry.descriptorSignature = signature;
    return entry;
}

// Gives 5000 numbered lines, the same on every call, so tests can compare against a fresh copy.
// The repetition makes it deflate well.
std::string longText()
{
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += "line " + std::to_string(i) + " of a chapter\n";
    }
    return text;
}

} // namespace

TEST_F(ZipEntryCacheTest, TableFromTheCentralDirectory)
{
    ZipFixture::Entry padded;
    padded.name = "padded.txt";
    padded.data = "after a local extra field";
    padded.deflated = false;
    // These 37 bytes lie between the local name and the data, so a data offset worked out without
    // the local header's own extra length would be wrong.
    padded.localExtra = std::string(37, '\x7f');
    const std::string path = write("t.zip", ZipFixture()
                                                .stored("mimetype", "application/epub+zip")
                                                .deflated("OEBPS/ch1.html", longText())
                                                .stored("empty", "")
                                                .add(padded)
                                                .bytes());
    const auto cache = ZipEntryCache::getZipEntryCache(path);
    EXPECT_EQ(cache, ZipEntryCache::getZipEntryCache(path)) << "built once, then reused";
    EXPECT_EQ(names(*cache), (std::vector<std::string>{"OEBPS/ch1.html", "empty", "mimetype", "padded.txt"}));

    const ZipHeader* chapter = cache->getZipEntryHeader("OEBPS/ch1.html");
    ASSERT_NE(chapter, nullptr);
    EXPECT_EQ(chapter->compressionMethod, ZipHeader::MethodDeflated);
    EXPECT_EQ(chapter->uncompressedSize, longText().size());
    EXPECT_LT(chapter->compressedSize, chapter->uncompressedSize);
    // The first entry starts at 0; its data follows the 30 fixed bytes of the local header and the
    // 8 letters of "mimetype", at 38.
    EXPECT_EQ(cache->getZipEntryHeader("mimetype")->dataOffset, 30u + 8u);
    EXPECT_EQ(read(path, "padded.txt"), "after a local extra field");
    EXPECT_EQ(read(path, "OEBPS/ch1.html"), longText());
}

TEST_F(ZipEntryCacheTest, LocalHeadersNearAndFarApartAllGiveTheirData)
{
    // Local headers are read in windows of neighbouring ones: entries whose
    // data is empty, tiny, just under and well over a window apart, with and
    // without local extra fields of their own.
    const std::size_t sizes[] = {0, 5, 40000, 3, 70000, 32700, 1, 33000, 2, 0, 100000};
    ZipFixture zip;
    std::vector<std::pair<std::string, std::string>> written;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        ZipFixture::Entry entry;
        entry.name = "OEBPS/part" + std::to_string(i) + ".bin";
        // The entry number shifts the pattern, so neighbouring entries of similar size hold
        // different bytes and a mix-up shows in the comparison.
        for (std::size_t at = 0; entry.data.size() < sizes[i]; ++at) {
            entry.data += static_cast<char>('a' + (at * 7 + i) % 26);
        }
        entry.deflated = false;
        // Gives extra lengths of 0, 11 and 22 in turn, so the distance from header to data changes
        // from one entry to the next.
        entry.localExtra = std::string(i % 3 * 11, '\x01');
        written.emplace_back(entry.name, entry.data);
        zip.add(entry);
    }
    const std::string path = write("spread.zip", zip.bytes());
    const auto cache = ZipEntryCache::getZipEntryCache(path);
    for (const auto& [name, data] : written) {
        const ZipHeader* header = cache->getZipEntryHeader(name);
        ASSERT_NE(header, nullptr) << name;
        EXPECT_EQ(header->uncompressedSize, data.size()) << name;
        EXPECT_EQ(read(path, name), data) << name;
    }
}

TEST_F(ZipEntryCacheTest, TableOutsideTheRegistryIsBuiltByInit)
{
    const std::string path = write("own.zip", ZipFixture().deflated("a.txt", "alpha").stored("b/c.txt", "").bytes());
    // Construction alone reads no entries into the table; init() fills it. This object is separate
    // from the registry's table for the same path.
    ZipEntryCache own(path);
    EXPECT_TRUE(own.emptyCache());
    own.init();
    std::vector<std::string> names;
    own.collectFileNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b/c.txt"}));
    ASSERT_NE(own.getZipEntryHeader("a.txt"), nullptr);
    EXPECT_EQ(own.getZipEntryHeader("a.txt")->uncompressedSize, 5u);
}

TEST_F(ZipEntryCacheTest, DataDescriptorEntriesDoNotHideLaterEntries)
{
    // The first round has a central directory to give the sizes; the second must find each entry's
    // end from the data and its descriptor. Both have to arrive at the same four entries.
    for (bool central : {true, false}) {
        ZipFixture fixture;
        // An entry whose end is misjudged would hide those after it, so the plain "last.txt" shows
        // whether the walk got past all three descriptor forms.
        fixture.add(descriptorEntry("stored-dd.txt", "stored with a descriptor", false))
            .add(descriptorEntry("deflated-dd.html", longText(), true))
            .add(descriptorEntry("unsigned-dd.html", "descriptor without signature", true, false))
            .stored("last.txt", "still found");
        if (!central) {
            fixture.withoutCentralDirectory();
        }
        const std::string path = write(central ? "dd.zip" : "dd-local.zip", fixture.bytes());
        const auto cache = ZipEntryCache::getZipEntryCache(path);
        EXPECT_EQ(names(*cache).size(), 4u) << (central ? "central" : "local scan");
        ASSERT_NE(cache->getZipEntryHeader("deflated-dd.html"), nullptr);
        // In the local scan this size is not in the local header, so it has to be established
        // while the end of the entry is looked for.
        EXPECT_EQ(cache->getZipEntryHeader("deflated-dd.html")->uncompressedSize, longText().size());
        EXPECT_EQ(read(path, "stored-dd.txt"), "stored with a descriptor");
        EXPECT_EQ(read(path, "deflated-dd.html"), longText());
        EXPECT_EQ(read(path, "unsigned-dd.html"), "descriptor without signature");
        EXPECT_EQ(read(path, "last.txt"), "still found");
    }
}

TEST_F(ZipEntryCacheTest, FirstOfDuplicateNamesWinsAndNamesMatchExactly)
{
    const std::string path = write("dup.zip", ZipFixture()
                                                  .stored("a.html", "first")
                                                  .deflated("a.html", "second")
                                                  .stored("A.html", "upper")
                                                  .bytes());
    const auto cache = ZipEntryCache::getZipEntryCache(path);
    // The two "a.html" entries collapse into one name, while "A.html" is kept as a name of its
    // own.
    EXPECT_EQ(names(*cache), (std::vector<std::string>{"A.html", "a.html"}));
    EXPECT_EQ(read(path, "a.html"), "first");
    EXPECT_EQ(read(path, "A.html"), "upper");
    // Lookup neither resolves "./" nor folds case, so callers must pass the name exactly as it is
    // stored.
    EXPECT_EQ(cache->getZipEntryHeader("./a.html"), nullptr);
    EXPECT_EQ(cache->getZipEntryHeader("a.HTML"), nullptr);
}

TEST_F(ZipEntryCacheTest, TruncatedArchiveKeepsTheEntriesBeforeTheDamage)
{
    ZipFixture fixture;
    fixture.stored("one", "1111").deflated("two", longText()).deflated("three", longText()).stored("four", "4");
    const std::string full = fixture.bytes();
    // Entries are counted from 0, so this is where the local header of "three" begins.
    const std::size_t third = fixture.localHeaderOffset(2);
    ScopedCapturingLogger capture;
    // The cuts leave nothing of "three", then 10 of its 30 fixed header bytes, then the whole
    // header and name (30 + 5) with 25 bytes of data.
    for (std::size_t cut : {third, third + 10, third + 60}) {
        const std::string path = write("cut" + std::to_string(cut) + ".zip", full.substr(0, cut));
        const auto cache = ZipEntryCache::getZipEntryCache(path);
        EXPECT_EQ(names(*cache), (std::vector<std::string>{"one", "two"})) << cut;
        EXPECT_EQ(read(path, "two"), longText());
        EXPECT_EQ(read(path, "three"), "<missing>");
    }
    EXPECT_EQ(capture.log().count("ZipEntryCacheBuilder no usable central directory"), 3u);
    // Only the longest cut leaves a complete header for "three", so only there is an entry
    // recognised and then refused.
    EXPECT_EQ(capture.log().count("entry refused, data past the end of the archive: three"), 1u);

    // Cut inside the central directory: every entry is still found by its local header.
    const std::string path = write("cut-directory.zip", full.substr(0, full.size() - 30));
    // The 30 bytes cut off are the 22 of the end record and the last 8 of the directory, so the
    // fallback scan has to supply all four names.
    EXPECT_EQ(names(*ZipEntryCache::getZipEntryCache(path)), (std::vector<std::string>{"four", "one", "three", "two"}));
    EXPECT_EQ(read(path, "three"), longText());
}

TEST_F(ZipEntryCacheTest, UnreadableOrForeignFilesGiveAnEmptyTable)
{
    ScopedCapturingLogger capture;
    const std::string missing = dir.file("missing.epub");
    archives.push_back(missing);
    EXPECT_TRUE(ZipEntryCache::getZipEntryCache(missing)->emptyCache());
    EXPECT_EQ(capture.log().count("ZipEntryCacheBuilder z open fail"), 1u);

    // These stand for an empty file, one shorter than any record, one with no signature at all,
    // and an end record signature followed by nothing but 0xff.
    for (const std::string& junk : {std::string(), std::string("PK"), std::string(1000, '\0'),
                                    std::string("PK\x05\x06", 4) + std::string(30, '\xff')}) {
        // The number of archives so far makes each name new. A repeated path would get the table
        // already in the registry, and the new bytes would never be looked at.
        EXPECT_TRUE(table("junk" + std::to_string(archives.size()) + ".zip", junk)->emptyCache());
    }
    // A large file that is no archive is given up at once, not crawled through.
    EXPECT_TRUE(table("big.epub", std::string(8u << 20, '\x11'))->emptyCache());
    EXPECT_EQ(capture.log().count("no zip record at offset 0, scan stopped"), 2u);
}

TEST_F(ZipEntryCacheTest, ForgedSizesAreRefusedWithALogLine)
{
    ZipFixture::Entry huge;
    huge.name = "huge.bin";
    huge.data = "tiny";
    huge.deflated = false;
    // One byte over the limit, with only four bytes of real data behind it.
    huge.declaredSize = ZipEntryCache::MaxEntrySize + 1;

    ZipFixture::Entry impossible;
    impossible.name = "ratio.bin";
    impossible.data = std::string(100, 'a');
    // The 200 MiB are refused although no stored size field is out of range by itself: deflate
    // reaches roughly 1000 to 1 at best, and this entry's packed data comes from just 100 bytes.
    impossible.declaredSize = 200u * 1024u * 1024u;

    ZipFixture::Entry pastEnd;
    pastEnd.name = "past-end.bin";
    pastEnd.data = "x";
    pastEnd.deflated = false;
    // A stored entry of 1 MiB cannot fit in an archive this small, so its data would run past the
    // end of the file.
    pastEnd.declaredSize = 1u << 20;

    ScopedCapturingLogger capture;
    const std::string path =
        write("forged.zip", ZipFixture().add(huge).add(impossible).add(pastEnd).stored("fine.txt", "ok").bytes());
    const auto cache = ZipEntryCache::getZipEntryCache(path);
    EXPECT_EQ(names(*cache), std::vector<std::string>{"fine.txt"});
    EXPECT_EQ(capture.log().count("entry refused, size over the limit: huge.bin"), 1u);
    EXPECT_EQ(capture.log().count("entry refused, size over the limit: ratio.bin"), 1u);
    EXPECT_EQ(capture.log().count("entry refused, data past the end of the archive: past-end.bin"), 1u);
    // A refused entry is absent for callers too, not just missing from the list of names.
    EXPECT_FALSE(FileService(manager.entryPath(path, "huge.bin")).exists());
}

TEST_F(ZipEntryCacheTest, InflationBombWithoutSizesStopsAtTheCap)
{
    // 300 MiB of zeros deflate to about 300 KB; with sizes only in a descriptor
    // and no central directory, the scan must inflate to find the end.
    ZipFixture::Entry bomb = descriptorEntry("bomb", "", true);
    // The raw data takes the place of the empty data given above, so the archive carries the
    // packed zeros while the entry itself declares no such size.
    bomb.rawData = ZipFixture::deflateZeros(300u * 1024u * 1024u);
    ZipFixture fixture;
    fixture.stored("before", "kept").add(bomb).stored("after", "x");
    fixture.withoutCentralDirectory();
    const std::string bytes = fixture.bytes();
    EXPECT_LT(bytes.size(), 1u << 20);

    ScopedCapturingLogger capture;
    const auto start = std::chrono::steady_clock::now();
    const auto cache = table("bomb.zip", bytes);
    // A generous bound: it catches a scan that goes on inflating without a cap, not small
    // differences in speed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // Without a directory, the next header can be found only from the end of the current entry.
    // The scan gives up on "bomb", so "after" is lost while "before" stays.
    EXPECT_EQ(names(*cache), std::vector<std::string>{"before"});
    EXPECT_EQ(capture.log().count("cannot find the end of entry bomb"), 1u);
}

TEST_F(ZipEntryCacheTest, DeletedTablesAreRebuiltAndStayValidForTheirHolders)
{
    const std::string path = write("r.zip", ZipFixture().stored("old", "1").bytes());
    const auto old = ZipEntryCache::getZipEntryCache(path);
    // Replaces the archive on disk without telling the registry, so the next lookup still returns
    // the table of the old contents.
    ZipFixture().stored("new", "2").writeTo(path);
    EXPECT_EQ(ZipEntryCache::getZipEntryCache(path), old) << "a table reflects the archive when built";
    ZipEntryCache::deleteZipEntryCache(path);
    // Deleting a path that has no table any more must do nothing.
    ZipEntryCache::deleteZipEntryCache(path);
    const auto fresh = ZipEntryCache::getZipEntryCache(path);
    EXPECT_EQ(names(*fresh), std::vector<std::string>{"new"});
    // The shared pointer keeps the deleted table alive, so code still using it sees the old
    // entries unchanged.
    EXPECT_EQ(names(*old), std::vector<std::string>{"old"});
}

TEST_F(ZipEntryCacheTest, RegistryToleratesConcurrentBooks)
{
    std::vector<std::string> paths;
    for (int i = 0; i < 4; ++i) {
        paths.push_back(write("c" + std::to_string(i) + ".zip",
                              ZipFixture().deflated("ch.html", "book " + std::to_string(i)).bytes()));
    }
    // Threads only count here and the check comes after the joins, which keeps the assertion on
    // the main thread.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Each thread starts at a different archive and moves through all four, so
                // lookups, rebuilds and deletions of one path keep meeting each other.
                const std::string& path = paths[(t + i) % paths.size()];
                if (i % 7 == 0) {
                    ZipEntryCache::deleteZipEntryCache(path);
                }
                const auto cache = ZipEntryCache::getZipEntryCache(path);
                // Another thread may delete this path right after the lookup; the header pointer
                // stays good because cache holds the table.
                if (cache->getZipEntryHeader("ch.html") == nullptr) {
                    ++mismatches;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(ZipEntryCacheTest, EntriesSharingDataWithAnotherAreRefused)
{
    // Directory records naming one entry's data under other names: a few bytes
    // of archive would stand for any number of entries.
    std::string bytes = ZipFixture().deflated("a.txt", longText()).stored("b.txt", "second").bytes();
    // The end record is the last one in the archive, so the search runs from the back.
    const std::size_t end = bytes.rfind(std::string("PK\x05\x06", 4));
    // Bytes 16 to 19 of the end record give the directory's offset, lowest byte first. Three of
    // them are enough here, as the archive is far below 16 MiB.
    const std::size_t central = static_cast<unsigned char>(bytes[end + 16]) |
                                static_cast<unsigned char>(bytes[end + 17]) << 8 |
                                static_cast<unsigned char>(bytes[end + 18]) << 16;
    // A directory record has 46 fixed bytes followed by the name, here the five letters of
    // "a.txt".
    const std::string first = bytes.substr(central, 46 + 5);
    std::string copies;
    for (const char* name : {"c.txt", "d.txt"}) {
        // The new names also have five letters, so the name length copied from the first record
        // still fits, and the copied offset still points to the data of "a.txt".
        copies += first.substr(0, 46) + name;
    }
    std::string endRecord = bytes.substr(end);
    // The entry count is stored twice, for this disk and for the whole archive, and both must grow
    // by the two added records.
    endRecord[8] = static_cast<char>(endRecord[8] + 2);
    endRecord[10] = static_cast<char>(endRecord[10] + 2);
    // Each record takes 51 bytes, so the directory grows from 102 to 204, which still fits in the
    // low byte without a carry. Its offset stays the same, since the copies go behind the existing
    // records.
    endRecord[12] = static_cast<char>(endRecord[12] + copies.size());
    bytes = bytes.substr(0, end) + copies + endRecord;

    ScopedCapturingLogger capture;
    const std::string path = write("shared.zip", bytes);
    const auto cache = ZipEntryCache::getZipEntryCache(path);
    EXPECT_EQ(names(*cache), (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_EQ(read(path, "a.txt"), longText());
    EXPECT_EQ(read(path, "b.txt"), "second");
    // The first entry to claim the data keeps it; each of the two copies is refused with its own
    // line.
    EXPECT_EQ(capture.log().count("its data overlaps another entry's"), 2u);
}

TEST_F(ZipEntryCacheTest, LocalHeadersAreReadWhenTheirEntryIsFirstOpened)
{
    // The table comes from the central directory alone: an entry whose local
    // header is damaged is listed, and found wanting only when it is opened.
    ZipFixture fixture;
    fixture.stored("a.txt", "first").stored("b.txt", "second").stored("c.txt", "third");
    std::string bytes = fixture.bytes();
    // Breaks the signature of the local header of "b.txt" and leaves its directory record intact.
    bytes[fixture.localHeaderOffset(1)] = 'X';

    ScopedCapturingLogger capture;
    const std::string path = write("late.zip", bytes);
    const auto cache = ZipEntryCache::getZipEntryCache(path);
    EXPECT_EQ(names(*cache), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
    // Building the table must not touch the broken header, so nothing is logged until the entry is
    // opened.
    EXPECT_EQ(capture.log().count("entry without a local header"), 0u);
    EXPECT_EQ(read(path, "a.txt"), "first");
    EXPECT_EQ(read(path, "c.txt"), "third");
    EXPECT_EQ(read(path, "b.txt"), "<missing>");
    // The second attempt must fail from the remembered result, without another log line.
    EXPECT_EQ(read(path, "b.txt"), "<missing>");
    EXPECT_EQ(capture.log().count("entry without a local header: b.txt"), 1u) << "read once";
}

TEST_F(ZipEntryCacheTest, AnEntryWhoseLocalHeaderPutsItsDataOverTheNextOneIsRefusedWhenOpened)
{
    // A forged extra length in a local header would start the data inside
    // the next entry: that entry keeps its bytes, the forged one gets none.
    ZipFixture fixture;
    fixture.stored("a.txt", "first").stored("b.txt", "second").stored("c.txt", "third");
    std::string bytes = fixture.bytes();
    // Byte 28 is the low byte of the extra length. The data of "b.txt" would then start at 30 + 5
    // + 40 = 75 from its header, while the next header begins at 30 + 5 + 6 = 41.
    bytes[fixture.localHeaderOffset(1) + 28] = 40;

    ScopedCapturingLogger capture;
    const std::string path = write("forged-extra.zip", bytes);
    EXPECT_EQ(read(path, "c.txt"), "third");
    EXPECT_EQ(read(path, "b.txt"), "<missing>");
    EXPECT_EQ(read(path, "a.txt"), "first");
    EXPECT_EQ(capture.log().count("its data overlaps another entry's: b.txt"), 1u);
}
