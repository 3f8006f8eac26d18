/*
 * Checks how a relative reference resolves against a base folder, both inside an archive and on
 * plain disk. The parameterised tests run once with ':' and once with '?' as the archive
 * delimiter; their tables write '|', which is swapped for the delimiter in use. Parent steps may
 * climb to the archive's root but not out of the archive, and a refused reference yields an empty
 * string.
 */
#include "core/parse/image/PathService.h"

#include "tests/support/TestFSManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PathServiceTest : public ::testing::TestWithParam<char> {
protected:
    // Writes the archive delimiter where the case text has "|".
    std::string withDelimiter(std::string text) const
    {
        for (char& c : text) {
            if (c == '|') {
                c = GetParam();
            }
        }
        return text;
    }

    std::string resolve(const std::string& base, const std::string& relative) const
    {
        return PathService::replaceDirDotAndConcat(withDelimiter(base), withDelimiter(relative));
    }

    // No test uses the manager by name; it is held so that it exists, with the delimiter under
    // test, while each test body runs.
    TestFSManager manager{GetParam()};
};

struct PathCase {
    const char* base;
    const char* relative;
    const char* expected;
};

TEST_P(PathServiceTest, ResolvesAgainstTheBaseFolder)
{
    // Parent steps beyond the root are dropped: from OEBPS/, "../../../x.png" ends at x.png, and
    // the archive path before the delimiter stays whole. Only complete "." and ".." segments
    // count, so "a..b.png" and "..x" are ordinary names. A base without a trailing slash is still
    // a folder, and a reference that already starts with the base folder is not joined to it
    // twice.
    const PathCase cases[] = {
        {"book.epub|OEBPS/Text/", "../Images/a.png", "book.epub|OEBPS/Images/a.png"},
        {"book.epub|OEBPS/", "../cover.jpg", "book.epub|cover.jpg"},
        {"book.epub|OEBPS/", "../../../x.png", "book.epub|x.png"},
        {"book.epub|OEBPS/Text/", "../../../../Text/x.png", "book.epub|Text/x.png"},
        {"book.epub|OEBPS/Text/", "OEBPS/Text/x.png", "book.epub|OEBPS/Text/x.png"},
        {"book.epub|OEBPS/Text/", "./x.png", "book.epub|OEBPS/Text/x.png"},
        {"book.epub|OEBPS/Text/", "a..b.png", "book.epub|OEBPS/Text/a..b.png"},
        {"book.epub|OEBPS/Text/", "..x/y.png", "book.epub|OEBPS/Text/..x/y.png"},
        {"book.epub|OEBPS/Text/", "c2.xhtml#s1", "book.epub|OEBPS/Text/c2.xhtml#s1"},
        {"book.epub|OEBPS/Text/", "a/./b//c/../d.png", "book.epub|OEBPS/Text/a/b/d.png"},
        {"book.epub|OEBPS/Text/", "Images/a b.jpg", "book.epub|OEBPS/Text/Images/a b.jpg"},
        {"book.epub|", "x.png", "book.epub|x.png"},
        {"book.epub|", "../x.png", "book.epub|x.png"},
        {"book.epub|OEBPS/Styles", "../Images/bg.png", "book.epub|OEBPS/Images/bg.png"},
        {"book.epub|OEBPS/Styles", "bg.png", "book.epub|OEBPS/Styles/bg.png"},
        {"book.epub|OEBPS/Styles", "OEBPS/Styles/bg.png", "book.epub|OEBPS/Styles/bg.png"},
        {"/lib/My Books/book.epub|OEBPS/", "Text/../c1.xhtml", "/lib/My Books/book.epub|OEBPS/c1.xhtml"},
        {"/lib/My Books/book.epub|OEBPS/", "../../x.png", "/lib/My Books/book.epub|x.png"},
        {"/lib/My Books/book.epub|OEBPS/a/", "../b/../../c/./d.png", "/lib/My Books/book.epub|c/d.png"},
        {"", "x.png", "x.png"},
        {"", "../x.png", "x.png"},
        {"/tmp/books/css", "../img/a.png", "/tmp/books/img/a.png"},
        {"/tmp", "../../../etc/a.png", "/etc/a.png"},
    };
    // A longer trace: from OEBPS/a/, "../b/../../c/./d.png" goes to OEBPS, OEBPS/b, OEBPS, the
    // root and then c, which gives c/d.png.
    for (const PathCase& c : cases) {
        EXPECT_EQ(withDelimiter(c.expected), resolve(c.base, c.relative)) << c.base << " + " << c.relative;
    }
}

TEST_P(PathServiceTest, LeavesTheBaseUnchangedForTheNextReference)
{
    const std::string base = withDelimiter("book.epub|OEBPS/Text/");
    EXPECT_EQ(withDelimiter("book.epub|OEBPS/Images/a.png"),
              PathService::replaceDirDotAndConcat(base, "../Images/a.png"));
    // The same base serves several references, so changing it in place would resolve the second
    // one from the wrong folder.
    EXPECT_EQ(withDelimiter("book.epub|OEBPS/Text/"), base);
    EXPECT_EQ(withDelimiter("book.epub|OEBPS/Images/b.png"),
              PathService::replaceDirDotAndConcat(base, "../Images/b.png"));
}

TEST_P(PathServiceTest, RefusesReferencesThatWouldChangeWhatThePathNames)
{
    // A leading slash or a delimiter could lead to another file or archive. The last entry needs
    // its length of 10 to keep the zero byte, at which a C string would end and name x.png
    // instead.
    const std::string refused[] = {
        "",
        "/etc/passwd",
        "../other.epub|x.html",
        "a|b.png",
        "..\\..\\x.png",
        std::string("x.png\0.jpg", 10),
    };
    for (const std::string& relative : refused) {
        EXPECT_EQ("", resolve("book.epub|OEBPS/Text/", relative)) << relative;
    }
}

// GoogleTest allows only letters, digits and underscores in these names, so the delimiters are
// spelled out.
INSTANTIATE_TEST_SUITE_P(Delimiters, PathServiceTest, ::testing::Values(':', '?'),
                         [](const ::testing::TestParamInfo<char>& info) {
                             return info.param == ':' ? std::string("Colon") : std::string("QuestionMark");
                         });

} // namespace

// The parameterised suite is registered with the Delimiters prefix, so this plain suite can share
// its name. The last two references are refused ones, so both functions must also agree on the
// empty result.
TEST(PathServiceTest, OlderNameResolvesTheSame)
{
    for (const char* relative : {"../Images/a.png", "x/./y.png", "", "/abs.png"}) {
        EXPECT_EQ(PathService::relativeToAbsolutePathAll("book.epub:OEBPS/Text/", relative),
                  PathService::replaceDirDotAndConcat("book.epub:OEBPS/Text/", relative))
            << relative;
    }
}
