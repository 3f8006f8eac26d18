/*
 * Tests a stream that strips CSS comments from another stream it wraps. Several cases go through a
 * helper that pulls out the whole text in requests of one size, so results can be compared across
 * chunk sizes. The others drive the wrapper by hand to pin skipping, reopening and its treatment
 * of the wrapped stream, which a counting subclass records. The source is declared before the
 * wrapper throughout, so it outlives it.
 */
#include "core/foundation/css/CSSInputStream.h"

#include "core/foundation/io/StringInputStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Stops at the first read shorter than chunk, so it relies on read filling the request until the
// text runs out; a short read in the middle would cut the result. A chunk of 0 would loop forever.
std::string readAll(const std::string& text, std::size_t chunk)
{
    StringInputStream source(text.data(), text.size());
    CSSInputStream stream(&source);
    EXPECT_TRUE(stream.open());
    std::string result;
    std::string buffer(chunk, '\0');
    while (true) {
        const std::size_t count = stream.read(&buffer[0], chunk);
        result.append(buffer, 0, count);
        if (count < chunk) {
            break;
        }
    }
    return result;
}

// Counts what the wrapper does to the stream it does not own.
class CountingStream final : public StringInputStream {
public:
    using StringInputStream::StringInputStream;

    bool open() override
    {
        ++opens;
        return openResult && StringInputStream::open();
    }
    void close() override { ++closes; }

    bool openResult = true;
    int opens = 0;
    int closes = 0;
};

} // namespace

TEST(CSSInputStream, RemovesComments)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a{color:red}", "a{color:red}"},
        {"/* a{color:red} */b{}", "b{}"},
        {"a/**/b", "ab"},
        {"a/* x ** y **/b", "ab"},
        {"a/*/b*/c", "ac"},
        {"a{content:'/*'}b{}", "a{content:'/*'}b{}"},
        {"a{content:\"/*\"}b{}", "a{content:\"/*\"}b{}"},
        {"a{content:\"it's /*\"}b{}", "a{content:\"it's /*\"}b{}"},
        // No escapes: the backslash does not keep the string open.
        {"'a\\'/*x*/", "'a\\'"},
        {"a/b", "a/b"},
        {"a//b", "a//b"},
        {"a///*x*/b", "a//b"},
        // A '/' still pending at the end is not written.
        {"a/", "a"},
        {"a//", "a/"},
        // An unterminated comment swallows the rest.
        {"a{}/* b{}", "a{}"},
        {"/*", ""},
        {"", ""},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(readAll(input, 4096), expected) << input;
    }
}

TEST(CSSInputStream, ChunkBoundariesDoNotMatter)
{
    std::string input;
    std::string expected;
    for (int i = 0; i < 4000; ++i) {
        // A round is 13 bytes, which shares no factor with 8192, so successive 8192-byte
        // boundaries hit different bytes of the pattern. 4000 rounds give 52000 bytes, above the
        // 24576 required below.
        input += "p/q/*c*/r'/*'";
        expected += "p/qr'/*'";
    }
    ASSERT_GT(input.size(), 3u * 8192u);
    for (std::size_t chunk : {1u, 7u, 8191u, 8192u, 1u << 20}) {
        EXPECT_EQ(readAll(input, chunk), expected) << chunk;
    }
}

TEST(CSSInputStream, NullBufferSkips)
{
    const std::string text = "ab/*x*/cdef";
    StringInputStream source(text.data(), text.size());
    CSSInputStream stream(&source);
    ASSERT_TRUE(stream.open());
    // Skipping counts bytes left after comment removal: a, b and c make the 3, and "def" remains.
    EXPECT_EQ(stream.read(nullptr, 3), 3u);
    char buffer[8];
    ASSERT_EQ(stream.read(buffer, 8), 3u);
    EXPECT_EQ(std::string(buffer, 3), "def");
}

TEST(CSSInputStream, LongUnterminatedCommentEndsWithNothing)
{
    const std::string text = "a{}/*" + std::string(3 << 20, 'x');
    EXPECT_EQ(readAll(text, 1 << 20), "a{}");
}

TEST(CSSInputStream, ClosesButNeverDeletesTheWrappedStream)
{
    const std::string text = "abc";
    CountingStream source(text.data(), text.size());
    {
        CSSInputStream stream(&source);
        EXPECT_TRUE(stream.open());
        EXPECT_EQ(stream.offset(), 0u);
        EXPECT_EQ(stream.sizeOfOpened(), 3u);
        // The seek does not move the wrapper: the next read still returns all 3 bytes, not the 1
        // that follows position 2.
        stream.seek(2, true);
        char buffer[4];
        EXPECT_EQ(stream.read(buffer, 4), 3u);
        stream.close();
        EXPECT_EQ(source.closes, 1);
    }
    // The second close comes from the wrapper's destruction, even though close() had already been
    // called.
    EXPECT_EQ(source.closes, 2);

    source.openResult = false;
    CSSInputStream failing(&source);
    EXPECT_FALSE(failing.open());
}

TEST(CSSInputStream, ReopenStartsAgainInPlainText)
{
    const std::string text = "a/*b";
    StringInputStream source(text.data(), text.size());
    CSSInputStream stream(&source);
    char buffer[8];
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.read(buffer, 8), 1u);
    // The first pass ended inside an open comment. The source is rewound by hand, and open() has
    // to drop the comment state, or the 'a' would be swallowed.
    source.seek(0, true);
    ASSERT_TRUE(stream.open());
    EXPECT_EQ(stream.read(buffer, 8), 1u);
    EXPECT_EQ(buffer[0], 'a');
}
