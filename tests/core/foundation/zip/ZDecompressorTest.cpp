/*
 * Tests raw deflate decoding straight from a file stream, without any zip or gzip wrapper. The
 * decompressor pulls input from the stream passed to each call and keeps its state between calls,
 * so one object must stay with one stream until the data ends.
 */
#include "core/foundation/zip/ZDecompressor.h"

#include "core/foundation/io/UnixFileInputStream.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

TEST(ZDecompressor, LeavesTheStreamRightAfterTheDeflateData)
{
    const std::string text(10000, 'q');
    const std::string deflated = ZipFixture::deflateRaw(text);
    TempDir dir;
    UnixFileInputStream stream(dir.write("f", "head" + deflated + "TAIL"));
    ASSERT_TRUE(stream.open());
    stream.seek(4, true);

    ZDecompressor decompressor(ZDecompressor::NoLimit);
    // The buffer is twice the size of the text, so a single call has room to reach the end of the
    // deflate data and set finished().
    std::string out(20000, '\0');
    EXPECT_EQ(decompressor.decompress(stream, out.data(), out.size()), text.size());
    EXPECT_TRUE(decompressor.finished());
    EXPECT_FALSE(decompressor.failed());
    // The stream must stand at the first byte after the deflate data, not wherever a larger input
    // block happened to end; otherwise the next read would miss "TAIL".
    EXPECT_EQ(stream.offset(), 4 + deflated.size());
    char tail[4];
    ASSERT_EQ(stream.read(tail, 4), 4u);
    EXPECT_EQ(std::string(tail, 4), "TAIL");
}

TEST(ZDecompressor, SmallRequestsComeFromBufferedOutput)
{
    std::string text;
    for (int i = 0; i < 50000; ++i) {
        text += static_cast<char>('A' + i % 23);
    }
    TempDir dir;
    UnixFileInputStream stream(dir.write("f", ZipFixture::deflateRaw(text)));
    ASSERT_TRUE(stream.open());
    ZDecompressor decompressor(ZDecompressor::NoLimit);
    std::string out;
    char buffer[100];
    // A return of 0 ends the loop, so output still held inside the decompressor must be handed out
    // before that, even once the input is used up.
    for (std::size_t count; (count = decompressor.decompress(stream, buffer, sizeof buffer)) > 0;) {
        out.append(buffer, count);
    }
    EXPECT_EQ(out, text);
    EXPECT_FALSE(decompressor.failed());
}

TEST(ZDecompressor, InputLimitCutsTheDataAndSaysSo)
{
    const std::string deflated = ZipFixture::deflateRaw(std::string(100000, 'z') + "end");
    TempDir dir;
    UnixFileInputStream stream(dir.write("f", deflated));
    ASSERT_TRUE(stream.open());
    // Two bytes short of the full data: the file holds the rest, but the limit keeps the
    // decompressor from reading it.
    ZDecompressor decompressor(deflated.size() - 2);
    std::string out(200000, '\0');
    const std::size_t count = decompressor.decompress(stream, out.data(), out.size());
    // The full text is 100000 + 3 bytes and the buffer holds 200000, so a smaller count comes from
    // the input limit, not from lack of room.
    EXPECT_LT(count, 100003u);
    EXPECT_FALSE(decompressor.finished());
    EXPECT_TRUE(decompressor.failed());
    EXPECT_EQ(decompressor.errorMessage(), "compressed data ends before the end of the deflate stream");
}
