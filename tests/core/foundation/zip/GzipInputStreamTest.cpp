/*
 * Checks gzip decoding end to end: ZipFixture builds the bytes, the test class writes them to a
 * temporary file, and the stream under test inflates what a file stream reads back. A header that
 * cannot be accepted makes open() return false, while damage further in shows only during reading,
 * as failed() and a log line.
 */
#include "core/foundation/zip/GzipInputStream.h"

#include "core/foundation/io/UnixFileInputStream.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/StreamContents.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

namespace {

class GzipInputStreamTest : public ::testing::Test {
protected:
    std::unique_ptr<GzipInputStream> gzipOf(const std::string& bytes)
    {
        // The counter gives each call its own file, f1.gz, then f2.gz and so on, so a test can
        // hold several streams without one overwriting another's bytes.
        return std::make_unique<GzipInputStream>(
            std::make_unique<UnixFileInputStream>(dir.write("f" + std::to_string(++count) + ".gz", bytes)));
    }

    TempDir dir;
    int count = 0;
};

} // namespace

TEST_F(GzipInputStreamTest, OptionalHeaderFieldsAreSkipped)
{
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        text += static_cast<char>('a' + (i * 7 + i / 13) % 26);
    }
    // The explicit length of 8 is needed because the zero byte would otherwise end the literal
    // after three characters.
    const std::string extra = std::string("AB\x04\x00xyzw", 8);
    // Each of the four low bits switches one optional header field, so 0 to 15 covers every
    // combination, from a bare header to all four together.
    for (int flags = 0; flags < 16; ++flags) {
        ZipFixture::GzipOptions options;
        if (flags & 1) options.extra = extra;
        if (flags & 2) options.name = "chapter.html";
        if (flags & 4) options.comment = "a comment";
        options.headerCrc = (flags & 8) != 0;
        std::unique_ptr<GzipInputStream> stream = gzipOf(ZipFixture::gzip(text, options));
        ASSERT_TRUE(stream->open()) << flags;
        // The size is reported as 0 although 20000 bytes follow; callers have to read to the end
        // to learn the length.
        EXPECT_EQ(stream->sizeOfOpened(), 0u);
        EXPECT_EQ(StreamContents::readAll(*stream), text) << flags;
        EXPECT_EQ(stream->offset(), text.size());
        EXPECT_FALSE(stream->failed());
    }
}

TEST_F(GzipInputStreamTest, SeeksAndReopens)
{
    const std::string text = std::string(5000, 'x') + "marker" + std::string(5000, 'y');
    std::unique_ptr<GzipInputStream> stream = gzipOf(ZipFixture::gzip(text, {}));
    ASSERT_TRUE(stream->open());
    stream->seek(5000, true);
    char buffer[6];
    ASSERT_EQ(stream->read(buffer, 6), 6u);
    EXPECT_EQ(std::string(buffer, 6), "marker");
    // The read left the offset at 5006, so this goes back to 1000, and the next six bytes end at
    // 1006.
    stream->seek(-4006, false);
    ASSERT_EQ(stream->read(buffer, 6), 6u);
    EXPECT_EQ(std::string(buffer, 6), "xxxxxx");
    EXPECT_EQ(stream->offset(), 1006u);
    ASSERT_TRUE(stream->open());
    EXPECT_EQ(StreamContents::readAll(*stream), text);
}

TEST_F(GzipInputStreamTest, BadHeadersDoNotOpen)
{
    ScopedCapturingLogger capture;
    std::string wrongMethod = ZipFixture::gzip("x");
    wrongMethod[2] = 7;
    ZipFixture::GzipOptions named;
    named.name = "unterminated";
    // The fixed gzip header takes 10 bytes, so 15 keep only "unter" of the name and no terminating
    // zero.
    const std::string cutInName = ZipFixture::gzip("x", named).substr(0, 15);
    for (const std::string& bytes : {std::string("\x1f\x8c\x08", 3) + std::string(20, '\0'), wrongMethod, cutInName,
                                     std::string(), std::string("\x1f\x8b", 2)}) {
        EXPECT_FALSE(gzipOf(bytes)->open());
    }
    EXPECT_EQ(capture.log().count("GzipInputStream not a readable gzip header"), 5u);
    EXPECT_FALSE(std::make_unique<GzipInputStream>(std::make_unique<UnixFileInputStream>(dir.file("missing.gz")))
                     ->open());
}

TEST_F(GzipInputStreamTest, DamagedDataIsReportedNotHidden)
{
    std::string text;
    for (int i = 0; i < 100000; ++i) {
        text += std::to_string(i * 31 % 1000);
    }
    const std::string good = ZipFixture::gzip(text);
    ScopedCapturingLogger capture;

    std::unique_ptr<GzipInputStream> truncated = gzipOf(good.substr(0, good.size() / 2));
    ASSERT_TRUE(truncated->open());
    const std::string partial = StreamContents::readAll(*truncated);
    EXPECT_LT(partial.size(), text.size());
    EXPECT_EQ(partial, text.substr(0, partial.size()));
    EXPECT_TRUE(truncated->failed());

    std::string corrupt = good;
    // The damage starts well behind the header, so open() still succeeds and the error appears
    // while inflating.
    for (std::size_t i = 100; i < 160; ++i) {
        corrupt[i] = static_cast<char>(~corrupt[i]);
    }
    std::unique_ptr<GzipInputStream> broken = gzipOf(corrupt);
    ASSERT_TRUE(broken->open());
    StreamContents::readAll(*broken);
    EXPECT_TRUE(broken->failed());
    EXPECT_EQ(capture.log().count("GzipInputStream inflate error"), 2u);
}
