#include "core/parse/txt/TxtLineReader.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

std::vector<std::string> linesOf(const std::string& bytes)
{
    TempDir dir;
    TxtLineReader reader;
    EXPECT_TRUE(reader.open(dir.write("lines.txt", bytes)));
    std::vector<std::string> lines;
    char* line = nullptr;
    std::size_t length = 0;
    while (reader.next(line, length)) {
        lines.emplace_back(line, length);
    }
    EXPECT_FALSE(reader.failed());
    return lines;
}

using Lines = std::vector<std::string>;

TEST(TxtLineReaderTest, LinesEndAtLineFeedsAndAtCarriageReturnsAlone)
{
    const struct {
        std::string bytes;
        Lines lines;
    } cases[] = {
        {"", {}},
        {"a\nb\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"\n\n", {"", ""}},
        // CR LF keeps its carriage return on the line.
        {"a\r\nb\r\n", {"a\r", "b\r"}},
        // Old Mac files: a carriage return alone ends the line, the last byte too.
        {"a\rb\r", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"\r\r", {"", ""}},
        {"a\r\r\nb", {"a", "\r", "b"}},
        {"a\rb\nc\r\nd", {"a", "b", "c\r", "d"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(linesOf(c.bytes), c.lines) << "bytes: " << c.bytes;
    }
}

TEST(TxtLineReaderTest, ACarriageReturnAtTheEndOfAReadPieceWaitsForTheNextByte)
{
    // Reads come in pieces of 16 KiB: put the carriage return on either side
    // of a piece's end, alone and before a line feed.
    for (std::size_t at : {16382u, 16383u, 16384u, 32767u}) {
        for (const std::string ending : {"\r", "\r\n"}) {
            const std::string first(at, 'x');
            const Lines lines = linesOf(first + ending + "tail" + ending + std::string(20000, 'y'));
            const std::string kept = ending == "\r" ? "" : "\r";
            EXPECT_EQ(lines, (Lines{first + kept, "tail" + kept, std::string(20000, 'y')})) << at;
        }
    }
}

TEST(TxtLineReaderTest, ARangeFromALineStartReadsAsTheWholeFileDoesThere)
{
    // Every line start of a text of every kind of line end, with a piece
    // boundary inside its long line.
    const std::string bytes = "a\r\nbb\rc\n\n" + std::string(20000, 'x') + "\r\nlast";
    TempDir dir;
    const std::string path = dir.write("lines.txt", bytes);
    struct Line {
        std::string text;
        std::uint64_t offset;
    };
    std::vector<Line> whole;
    TxtLineReader all;
    ASSERT_TRUE(all.open(path));
    char* line = nullptr;
    std::size_t length = 0;
    while (all.next(line, length)) {
        whole.push_back(Line{std::string(line, length), all.lineOffset()});
    }
    ASSERT_EQ(whole.size(), 6u);
    for (std::size_t from = 0; from < whole.size(); ++from) {
        for (std::size_t to = from + 1; to <= whole.size(); ++to) {
            const std::uint64_t end = to < whole.size() ? whole[to].offset : bytes.size();
            TxtLineReader range;
            ASSERT_TRUE(range.open(path, whole[from].offset, end - whole[from].offset));
            std::size_t n = from;
            while (range.next(line, length)) {
                ASSERT_LT(n, to) << from << ".." << to;
                EXPECT_EQ(std::string(line, length), whole[n].text) << from << ".." << to;
                EXPECT_EQ(range.lineOffset(), whole[n].offset) << from << ".." << to;
                ++n;
            }
            EXPECT_FALSE(range.failed());
            EXPECT_EQ(n, to) << from << ".." << to;
        }
    }
}

}  // namespace
