/*
 * Checks the MiscUtil helpers that sort link targets, decode percent escapes and split the path of
 * a book's entry into directory prefix and file name. Each test walks a table of inputs and
 * expected results. Only the path test depends on outside state, the file system manager installed
 * at the time of the call.
 */
#include "core/foundation/xml/MiscUtil.h"
#include "tests/support/TestFSManager.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

TEST(MiscUtil, ReferenceLinkType)
{
    const std::pair<std::string, int> cases[] = {
        {"http://example.com/a", 37},
        {"https://example.com/a", 37},
        {"ftp://example.com/f", 37},
        {"mailto:someone@example.com", 37},
        {"HTTP://EXAMPLE.COM", 15},
        {"Https://example.com", 15},
        {"c2.xhtml#s1", 15},
        {"../Text/c2.xhtml", 15},
        {"#fn1", 15},
        {"http:/x", 15},
        {"", 15},
    };
    for (const auto& [link, kind] : cases) {
        EXPECT_EQ(MiscUtil::referenceLinkType(link), kind) << link;
    }
}

TEST(MiscUtil, DecodeHtmlURL)
{
    // A percent sign with two characters after it always uses up both, hex digits or not. "%zz1"
    // gives a zero byte and then '1', "%4z" gives 0x04, and "%%41" takes "%4" as its pair and
    // leaves '1'. With fewer than two characters left, the text is kept. Results that hold a zero
    // byte need the length given, or the literal would end there.
    const std::pair<std::string, std::string> cases[] = {
        {"a%20b", "a b"},
        {"100%", "100%"},
        {"%4", "%4"},
        {"%zz1", std::string("\0" "1", 2)},
        {"%4z", "\x04"},
        {"%e4%B8%ad.html", "\xE4\xB8\xAD.html"},
        {"a%2", "a%2"},
        {"%%41", std::string("\0" "1", 2)},
        {"%3F%00x", std::string("?\0x", 3)},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto& [url, decoded] : cases) {
        EXPECT_EQ(MiscUtil::decodeHtmlURL(url), decoded) << url;
    }
}

// '|' in the table stands for the installed manager's archive delimiter.
TEST(MiscUtil, DirectoryPrefixAndFileNameUnderBothDelimiters)
{
    struct Case {
        std::string path;
        std::string prefix;
        std::string fileName;
    };
    // The prefix runs to the last slash after the last delimiter, or to that delimiter if no slash
    // follows. Without a delimiter, or with nothing after it, the prefix is empty and the whole
    // path counts as the file name.
    const Case cases[] = {
        {"/books/book.epub|OEBPS/Text/ch1.html", "/books/book.epub|OEBPS/Text/", "ch1.html"},
        {"/books/book.epub|ch1.html", "/books/book.epub|", "ch1.html"},
        {"/books/book.epub|OEBPS/", "/books/book.epub|OEBPS/", ""},
        {"/books/outer.zip|inner.zip|a/b.html", "/books/outer.zip|inner.zip|a/", "b.html"},
        {"/books/a:b/book.epub|ch1.html", "/books/a:b/book.epub|", "ch1.html"},
        {"/books/plain/ch1.html", "", "/books/plain/ch1.html"},
        {"/books/book.epub|", "", "/books/book.epub|"},
        {"", "", ""},
    };
    // With '?' installed, the colon in "/books/a:b/" is an ordinary character; with ':' it is a
    // delimiter too, and the later one still decides.
    for (char delimiter : {':', '?'}) {
        TestFSManager manager(delimiter);
        const auto withDelimiter = [delimiter](std::string text) {
            std::replace(text.begin(), text.end(), '|', delimiter);
            return text;
        };
        for (const Case& c : cases) {
            const std::string path = withDelimiter(c.path);
            EXPECT_EQ(MiscUtil::htmlDirectoryPrefix(path), withDelimiter(c.prefix)) << path;
            EXPECT_EQ(MiscUtil::htmlFileName(path), withDelimiter(c.fileName)) << path;
        }
    }
}

} // namespace
