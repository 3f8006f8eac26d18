/*
 * Checks that an archive path and an entry name join into one path and split back at the
 * delimiter.
 */
#include "core/parse/txt/ZipFileNameService.h"

#include "tests/support/TestFSManager.h"

#include <gtest/gtest.h>

TEST(ZipFileNameServiceTest, JoinsWithTheInstalledDelimiter)
{
    // Two delimiters, so that a hard-coded one would fail in one of the passes.
    for (const char delimiter : {':', '?'}) {
        // The service is not handed the manager, which must therefore exist before the path is
        // made.
        TestFSManager manager(delimiter);
        EXPECT_EQ(ZipFileNameService("/b/x.epub", "OEBPS/a.html").makePath(),
                  std::string("/b/x.epub") + delimiter + "OEBPS/a.html");
    }
}

TEST(ZipFileNameServiceTest, SplitsAtTheFirstDelimiterOnly)
{
    TestFSManager manager('?');
    const struct {
        const char* full;
        const char* archive;
        const char* entry;
    } cases[] = {
        {"/b/x.epub?OEBPS/a.html", "/b/x.epub", "OEBPS/a.html"},
        {"a?b?c", "a", "b?c"},
        {"a?", "a", ""},
        // No delimiter, or one at the very start: nothing is split.
        {"/b/x.epub", "", ""},
        {"?OEBPS/a.html", "", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        ZipFileNameService name(c.full);
        // Splitting comes before the getters are read: "a?b?c" then gives "a" and "b?c".
        name.splitPath();
        EXPECT_EQ(name.getFilePath(), c.archive) << c.full;
        EXPECT_EQ(name.getFileName(), c.entry) << c.full;
    }
}
