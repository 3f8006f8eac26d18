/*
 * Checks how a text file's encoding is named from its first bytes and lines. Each case is written
 * to a temporary file and probed through its path, while the per-line UTF-8 check is also called
 * directly.
 */
#include "core/parse/txt/FileCode.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

// The bytes are a std::string because the UTF-16 cases contain zero bytes and need an explicit
// length.
struct CodeCase {
    const char* name;
    std::string bytes;
    const char* code;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const CodeCase& c, std::ostream* out)
{
    *out << c.name;
}

class FileCodeTest : public ::testing::TestWithParam<CodeCase> {};

TEST_P(FileCodeTest, NamesTheEncoding)
{
    TempDir dir;
    const std::string path = dir.write("book.txt", GetParam().bytes);
    EXPECT_EQ(FileCode::checkFileCode(path), GetParam().code);
}

// Placed around the 2,999-byte limit: 2,996 letters plus a three-byte character fit exactly, while
// 2,997 letters leave only two of its bytes.
const std::string Ascii2997(2997, 'a');

INSTANTIATE_TEST_SUITE_P(
    Files, FileCodeTest,
    ::testing::Values(
        CodeCase{"Empty", "", "UTF-8"},
        CodeCase{"Ascii", "hello\nworld\n", "UTF-8"},
        CodeCase{"Chinese", "第一章\n正文，内容。\n", "UTF-8"},
        // A byte-order mark decides without looking further.
        CodeCase{"Utf8Bom", "\xEF\xBB\xBF\xC4\xE3\n", "UTF-8"},
        CodeCase{"Utf16LittleEndian", std::string("\xFF\xFE\x61\x00\x0A\x00", 6), "UTF16"},
        CodeCase{"Utf16BigEndian", std::string("\xFE\xFF\x00\x61\x00\x0A", 6), "UTF16BE"},
        CodeCase{"GbkOnThirdLine", "one\ntwo\nab\xB0" "cd\n", "ANSI"},
        CodeCase{"Emoji", "smile \xF0\x9F\x98\x80\n", "ANSI"},
        CodeCase{"StrayContinuation", "\x80\n", "ANSI"},
        CodeCase{"MissingContinuation", "\xE4\xB8\n", "ANSI"},
        // Only five lines are probed.
        CodeCase{"SixthLineIgnored", "1\n2\n3\n4\n5\n\xFF\n", "UTF-8"},
        // The first line is judged on its first 2,999 bytes.
        CodeCase{"LongLineFits", Ascii2997.substr(1) + "中\n", "UTF-8"},
        CodeCase{"LongLineCutInCharacter", Ascii2997 + "中\n", "ANSI"},
        // Lines after a line too long for the buffer count as empty.
        CodeCase{"AfterLongLine", std::string(4000, 'a') + "\n\xFF\n", "UTF-8"}),
    [](const ::testing::TestParamInfo<CodeCase>& info) { return std::string(info.param.name); });

TEST(FileCodeMissingTest, UnopenableFileIsNone)
{
    TempDir dir;
    EXPECT_EQ(FileCode::checkFileCode(dir.file("missing.txt")), "None");
}

// Bytes after a line feed are not looked at, but a character cut off by one fails. Four-byte
// sequences are refused, which is why the emoji file above is "ANSI".
TEST(FileCodeIsUtf8Test, StopsAtLineFeedOrZeroByte)
{
    EXPECT_TRUE(FileCode::isUtf8("abc\n\xFF"));
    EXPECT_TRUE(FileCode::isUtf8("中文"));
    EXPECT_TRUE(FileCode::isUtf8("\xC0\x80"));  // overlong forms pass
    EXPECT_FALSE(FileCode::isUtf8("\xC3"));
    EXPECT_FALSE(FileCode::isUtf8("\xE4\xB8\nx"));
    EXPECT_FALSE(FileCode::isUtf8("\xF0\x9F\x98\x80"));
}

} // namespace
