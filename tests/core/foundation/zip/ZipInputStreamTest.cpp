/*
 * Tests reading single entries, stored and deflated, through the streams that FileService creates
 * for a path of archive and entry name. It covers reading in different step sizes, seeking,
 * reopening, and what happens when data, sizes and CRC disagree. Opening fails for entries that
 * cannot be read at all; later trouble ends the data and sets failed(), with a log line. The CRC
 * can be judged only if every byte was read in order since open().
 */
#include "tests/support/Corpus.h"
#include "core/foundation/zip/ZipInputStream.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/StreamContents.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

// Makes text that looks random but is the same for the same size, so a test can build an entry
// from it and call it again for the expected value. The 32-bit unsigned state wraps around by
// definition, which keeps the sequence equal on every platform.
std::string sampleText(std::size_t size)
{
    std::string text;
    std::uint32_t state = 12345;
    while (text.size() < size) {
        state = state * 1103515245u + 12345u;
        text += "word" + std::to_string(state % 977) + ((state >> 8) % 9 == 0 ? "\n" : " ");
    }
    // The loop adds whole words and can overshoot, so the text is cut to the exact size.
    text.resize(size);
    return text;
}

class ZipInputStreamTest : public ::testing::Test {
protected:
    // The next test may use other contents, so the registered table of this archive must not stay
    // behind.
    void TearDown() override { ZipEntryCache::deleteZipEntryCache(archive); }

    void build(const ZipFixture& fixture) { fixture.writeTo(archive); }

    // Returns the stream still closed, so each test decides whether opening should succeed.
    std::unique_ptr<InputStream> open(const std::string& entry)
    {
        std::unique_ptr<InputStream> stream = FileService(manager.entryPath(archive, entry)).inputStream();
        EXPECT_NE(stream, nullptr);
        return stream;
    }

    TestFSManager manager{':'};
    TempDir dir;
    std::string archive = dir.file("book.epub");
};

} // namespace

TEST_F(ZipInputStreamTest, StoredEntriesReadToTheirSize)
{
    build(ZipFixture().stored("ten", "0123456789").stored("empty", "").stored("next", "NEXT"));
    std::unique_ptr<InputStream> ten = open("ten");
    ASSERT_TRUE(ten->open());
    EXPECT_EQ(ten->sizeOfOpened(), 10u);
    char buffer[4096];
    // The request for 4096 bytes must stop at the entry's 10 and not run on into the records that
    // follow in the archive.
    EXPECT_EQ(ten->read(buffer, sizeof buffer), 10u);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_EQ(ten->read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(ten->failed());

    std::unique_ptr<InputStream> empty = open("empty");
    ASSERT_TRUE(empty->open());
    EXPECT_EQ(empty->sizeOfOpened(), 0u);
    EXPECT_EQ(empty->read(buffer, sizeof buffer), 0u);
    EXPECT_FALSE(empty->failed());
}

TEST_F(ZipInputStreamTest, DeflatedEntriesReadCompletelyInAnyStepSize)
{
    const std::string text = sampleText(300000);
    const std::string zeros(2u << 20, '\0');
    build(ZipFixture().deflated("text.html", text).deflated("zeros.bin", zeros).deflated("empty", ""));
    // The steps run from a single byte to 4 MiB, which is more than the whole entry, so both many
    // small reads and one oversized read are covered.
    for (std::size_t step : {1u, 7u, 2048u, 100000u, 1u << 22}) {
        std::unique_ptr<InputStream> stream = open("text.html");
        ASSERT_TRUE(stream->open());
        if (step == 1) {
            // A byte at a time is slow; check the first few kilobytes only.
            std::string head;
            char c;
            while (head.size() < 5000 && stream->read(&c, 1) == 1) {
                head.push_back(c);
            }
            EXPECT_EQ(head, text.substr(0, 5000));
            continue;
        }
        EXPECT_EQ(StreamContents::readAll(*stream, step), text) << step;
        EXPECT_EQ(stream->offset(), text.size());
        EXPECT_FALSE(stream->failed());
    }
    std::unique_ptr<InputStream> stream = open("zeros.bin");
    ASSERT_TRUE(stream->open());
    // Two MiB of zeros pack into very little input, so all of it may be consumed while much output
    // is still to come. Stopping when the input runs out would lose the rest.
    EXPECT_EQ(StreamContents::readAll(*stream, 1u << 20), zeros) << "output held back by zlib is drained";
    stream = open("empty");
    ASSERT_TRUE(stream->open());
    EXPECT_EQ(StreamContents::readAll(*stream), "");
}

TEST_F(ZipInputStreamTest, SeekingBackwardReopensAndLandsOnTheByte)
{
    const std::string text = sampleText(100000);
    build(ZipFixture().deflated("d", text).stored("s", text));
    for (const char* name : {"d", "s"}) {
        std::unique_ptr<InputStream> stream = open(name);
        ASSERT_TRUE(stream->open());
        char buffer[16];
        stream->seek(70000, true);
        EXPECT_EQ(stream->offset(), 70000u);
        ASSERT_EQ(stream->read(buffer, 16), 16u);
        EXPECT_EQ(std::string(buffer, 16), text.substr(70000, 16)) << name;
        // The offset is 70016 after the read, so this lands on 10016. Deflate data cannot be run
        // backwards, so for "d" the stream has to start again and skip forward.
        stream->seek(-60000, false);
        EXPECT_EQ(stream->offset(), 10016u);
        ASSERT_EQ(stream->read(buffer, 16), 16u);
        EXPECT_EQ(std::string(buffer, 16), text.substr(10016, 16)) << name;
        stream->seek(5, true);
        ASSERT_EQ(stream->read(buffer, 4), 4u);
        EXPECT_EQ(std::string(buffer, 4), text.substr(5, 4)) << name;
        // The target lies past the 100000 bytes of the entry; the offset stays at the end and this
        // is no failure.
        stream->seek(200000, true);
        EXPECT_EQ(stream->offset(), text.size()) << "a seek stops at the end";
        EXPECT_FALSE(stream->failed());
    }
}

TEST_F(ZipInputStreamTest, ReopeningStartsAgain)
{
    build(ZipFixture().deflated("d", sampleText(50000)));
    std::unique_ptr<InputStream> stream = open("d");
    ASSERT_TRUE(stream->open());
    const std::string first = StreamContents::readAll(*stream);
    stream->close();
    // A closed stream returns 0 before the buffer matters, so passing null is fine here.
    EXPECT_EQ(stream->read(nullptr, 10), 0u) << "closed";
    ASSERT_TRUE(stream->open());
    EXPECT_EQ(StreamContents::readAll(*stream), first);
}

TEST_F(ZipInputStreamTest, MissingEntriesAndUnknownMethodsDoNotOpen)
{
    ZipFixture::Entry bzip;
    bzip.name = "bzip2.bin";
    bzip.data = "x";
    bzip.deflated = false;
    std::string bytes = ZipFixture().add(bzip).bytes();
    bytes[8] = 12; // the local header's method
    const std::size_t central = bytes.find("PK\x01\x02");
    // The directory record holds the method at byte 10, and the table is built from it, so both
    // copies have to be changed to agree.
    bytes[central + 10] = 12;
    dir.write("book.epub", bytes);

    ScopedCapturingLogger capture;
    EXPECT_FALSE(open("bzip2.bin")->open());
    EXPECT_EQ(capture.log().count("unsupported compression method"), 1u);
    EXPECT_FALSE(open("missing")->open());
    std::unique_ptr<InputStream> stream = open("missing");
    char buffer[4];
    // This stream was never opened; reading from it gives 0 bytes.
    EXPECT_EQ(stream->read(buffer, 4), 0u);
}

TEST_F(ZipInputStreamTest, DamagedDeflateDataEndsTheStreamWithAFailure)
{
    const std::string text = sampleText(200000);
    std::string damaged = ZipFixture::deflateRaw(text);
    // The damage covers 64 bytes in the middle, so the stream opens normally and meets it only
    // after a good part of the text.
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) {
        damaged[i] = static_cast<char>(damaged[i] ^ 0x5a);
    }
    ZipFixture::Entry entry;
    entry.name = "broken.html";
    entry.data = text;
    // The archive gets the damaged bytes, while data above stays the intact text that the entry
    // claims to hold.
    entry.rawData = damaged;
    build(ZipFixture().add(entry).stored("fine", "ok"));

    ScopedCapturingLogger capture;
    std::unique_ptr<InputStream> stream = open("broken.html");
    ASSERT_TRUE(stream->open());
    EXPECT_NE(StreamContents::readAll(*stream), text);
    EXPECT_TRUE(stream->failed());
    // After a failure further reads give nothing, and the count below shows that they do not log
    // the error again.
    EXPECT_EQ(stream->read(nullptr, 100), 0u);
    ASSERT_EQ(capture.log().count("ZipInputStream "), 1u);
    EXPECT_EQ(capture.log().count(archive + ":broken.html"), 1u);

    ASSERT_TRUE(stream->open()) << "reopening clears the failure";
    EXPECT_FALSE(stream->failed());
    std::unique_ptr<InputStream> fine = open("fine");
    ASSERT_TRUE(fine->open());
    EXPECT_EQ(StreamContents::readAll(*fine), "ok");
}

TEST_F(ZipInputStreamTest, CrcMismatchIsAFailureOnlyWhenEveryByteWasSeen)
{
    std::string bytes = ZipFixture().stored("s.txt", "stored text").deflated("d.txt", sampleText(5000)).bytes();
    // The local header has 30 fixed bytes and a 5-letter name, so this is the fourth byte of the
    // data. The CRC on record still belongs to the original text.
    bytes[30 + 5 + 3] = 'X'; // "stoXed text"
    dir.write("book.epub", bytes);

    ScopedCapturingLogger capture;
    std::unique_ptr<InputStream> stream = open("s.txt");
    ASSERT_TRUE(stream->open());
    EXPECT_EQ(StreamContents::readAll(*stream), "stoXed text");
    EXPECT_TRUE(stream->failed());
    // The mismatch is known only at the end, so the position reported is the full length of
    // "stored text", 11 bytes.
    EXPECT_EQ(capture.log().count("ZipInputStream CRC-32 mismatch at byte 11 of " + archive + ":s.txt"), 1u);

    ASSERT_TRUE(stream->open());
    // The first two bytes are never seen by the reader, so the sum over the rest could not match
    // even for intact data and must not be compared.
    stream->seek(2, true);
    EXPECT_EQ(StreamContents::readAll(*stream), "oXed text");
    EXPECT_FALSE(stream->failed()) << "skipped bytes cannot be checked";

    std::unique_ptr<InputStream> intact = open("d.txt");
    ASSERT_TRUE(intact->open());
    // Steps of 333 bytes do not divide 5000 evenly, so the CRC has to be carried across reads,
    // including a shorter last one.
    EXPECT_EQ(StreamContents::readAll(*intact, 333), sampleText(5000));
    EXPECT_FALSE(intact->failed());
}

TEST_F(ZipInputStreamTest, EntryShorterThanItsSizeIsAFailure)
{
    ZipFixture::Entry shortDeflated;
    shortDeflated.name = "short.html";
    shortDeflated.data = sampleText(1000);
    // The deflate data ends properly after 1000 bytes, but the entry promises 2000. The 1000 are
    // handed out, and then the stream fails.
    shortDeflated.declaredSize = 2000;
    build(ZipFixture().add(shortDeflated));

    ScopedCapturingLogger capture;
    std::unique_ptr<InputStream> stream = open("short.html");
    ASSERT_TRUE(stream->open());
    EXPECT_EQ(StreamContents::readAll(*stream), shortDeflated.data);
    EXPECT_TRUE(stream->failed());
    EXPECT_EQ(capture.log().count("data ends before the entry's size"), 1u);
}

TEST_F(ZipInputStreamTest, NeverHandsOutMoreThanTheDeclaredSize)
{
    ZipFixture::Entry lying;
    lying.name = "lying.bin";
    // The data would inflate to 50 MiB while the entry declares 1 MiB, so the declared size has to
    // stop the output.
    lying.rawData = ZipFixture::deflateZeros(50u << 20);
    lying.declaredSize = 1u << 20;
    build(ZipFixture().add(lying));

    ScopedCapturingLogger capture;
    std::unique_ptr<InputStream> stream = open("lying.bin");
    ASSERT_TRUE(stream->open());
    EXPECT_EQ(StreamContents::readAll(*stream, 1u << 16).size(), 1u << 20);
    EXPECT_TRUE(stream->failed()) << "the CRC of the forged entry does not match";
    EXPECT_EQ(capture.log().count("CRC-32 mismatch"), 1u);
}

TEST_F(ZipInputStreamTest, EveryEntryOfARealBookReadsWithItsCrc)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    // The book is an optional test file; without it the test is skipped, not failed.
    if (book.empty()) {
        GTEST_SKIP() << "test book not available";
    }
    const auto cache = ZipEntryCache::getZipEntryCache(book);
    std::vector<std::string> names;
    cache->collectFileNames(names);
    EXPECT_GT(names.size(), 40u);
    for (const std::string& name : names) {
        std::unique_ptr<InputStream> stream = FileService(manager.entryPath(book, name)).inputStream();
        ASSERT_TRUE(stream->open()) << name;
        const std::string data = StreamContents::readAll(*stream);
        EXPECT_FALSE(stream->failed()) << name;
        // Size and CRC are checked here against the table as well, independently of the stream's
        // own verdict in failed().
        EXPECT_EQ(data.size(), cache->getZipEntryHeader(name)->uncompressedSize) << name;
        const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        EXPECT_EQ(crc, cache->getZipEntryHeader(name)->crc32) << name;
    }
    // TearDown only drops the table of the temporary archive, so the one for this book is removed
    // here.
    ZipEntryCache::deleteZipEntryCache(book);
}
