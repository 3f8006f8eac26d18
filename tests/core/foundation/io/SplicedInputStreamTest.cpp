/*
 * Checks a stream that gives chosen ranges of a base stream and then everything from a given
 * offset on. Each case is read in pieces of several sizes, so that range borders fall inside a
 * read as well as between reads, and is then opened again to show that no state is left over.
 */
#include "core/foundation/io/SplicedInputStream.h"

#include "core/foundation/io/StringInputStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// All a spliced stream gives, read in pieces of step bytes.
std::string readAll(SplicedInputStream& stream, std::size_t step)
{
    std::string out;
    std::vector<char> buffer(step);
    for (;;) {
        const std::size_t got = stream.read(buffer.data(), step);
        out.append(buffer.data(), got);
        // A short read counts as the end, so the stream must fill each request across range
        // borders; if the text is a multiple of step, the last read gives 0.
        if (got < step) {
            return out;
        }
    }
}

} // namespace

TEST(SplicedInputStream, GivesTheKeptRangesThenEverythingFromTheOffset)
{
    const std::string text = "<html><head>h</head><body><div><p>one</p><div><p>two</p><p>three</p></div></div></body>";
    // Despite the name, this is where the first "<div>" starts, and so the length of everything
    // before it.
    const std::size_t bodyEnd = text.find("<div>");
    const std::size_t inner = text.find("<div>", bodyEnd + 1);
    const std::size_t from = text.find("<p>three");
    const struct Case {
        const char* name;
        // Pairs of offset and length: {inner, 5} keeps the five bytes of the second "<div>".
        std::vector<std::pair<std::uint64_t, std::uint64_t>> kept;
        std::uint64_t from;
        std::string expected;
    } cases[] = {
        {"head, two open tags, the rest", {{0, bodyEnd}, {bodyEnd, 5}, {inner, 5}}, from,
         text.substr(0, bodyEnd) + "<div><div>" + text.substr(from)},
        {"nothing kept", {}, from, text.substr(from)},
        {"all of it", {}, 0, text},
        {"a range right before the offset", {{from - 4, 4}}, from, text.substr(from - 4)},
        {"an offset past the end", {{0, 6}}, text.size() + 10, "<html>"},
        {"a range running past the end", {{text.size() - 3, 10}}, text.size() + 10, text.substr(text.size() - 3)},
    };
    for (const Case& c : cases) {
        for (const std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 16}) {
            SplicedInputStream stream(std::make_unique<StringInputStream>(text.data(), text.size()), c.kept, c.from);
            ASSERT_TRUE(stream.open()) << c.name;
            EXPECT_EQ(readAll(stream, step), c.expected) << c.name << " in pieces of " << step;
            EXPECT_EQ(stream.offset(), c.expected.size()) << c.name;
            // Opened again, it gives the same once more.
            ASSERT_TRUE(stream.open());
            EXPECT_EQ(readAll(stream, step), c.expected) << c.name << " opened again";
        }
    }
    SplicedInputStream spliced(std::make_unique<StringInputStream>(text.data(), text.size()),
                               {{0, bodyEnd}, {inner, 5}}, from);
    // The sum of the kept lengths; the rest from the offset on is not counted.
    EXPECT_EQ(spliced.keptBytes(), bodyEnd + 5);
}
