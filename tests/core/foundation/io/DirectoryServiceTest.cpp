/*
 * Checks how a folder object derives item paths, names and parents from the delimiter of the
 * installed manager, and what listing a real folder returns. The archive-style checks run while a
 * TestFSManager lives, the plain-path checks after it is gone.
 */
#include "core/foundation/io/UnixFSDir.h"

#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unistd.h>

TEST(DirectoryService, ItemPathNameAndParentFollowTheManager)
{
    for (char delimiter : {':', '?'}) {
        TestFSManager manager(delimiter);
        const std::string archive = manager.entryPath("/books/b.epub", "OEBPS");
        UnixFSDir folder(archive);
        EXPECT_EQ(folder.itemPath("x.html"), archive + "/x.html");
        EXPECT_EQ(folder.itemPath(".."), "/books/b.epub") << "not the path with /.. appended";
        EXPECT_EQ(folder.name(), "OEBPS");
        EXPECT_EQ(folder.parentPath(), "/books/b.epub");
        EXPECT_FALSE(folder.isRoot());
    }
    // The loop's manager no longer exists, so the default one answers; this path holds no entry
    // delimiter, hence the whole path is the name.
    UnixFSDir plain("/books/shelf");
    EXPECT_EQ(plain.itemPath(".."), "/books");
    EXPECT_EQ(plain.name(), "/books/shelf") << "the directory separator is no name delimiter";
    EXPECT_TRUE(UnixFSDir("/").isRoot());
    ASSERT_NE(DirectoryService::root(), nullptr);
    EXPECT_EQ(DirectoryService::root()->path(), "/");
}

TEST(DirectoryService, UnixFolderListsItsItems)
{
    TempDir dir;
    dir.write("a.txt", "a");
    dir.write("sub/b.txt", "b");
    ASSERT_EQ(symlink(dir.file("a.txt").c_str(), dir.file("link").c_str()), 0);
    UnixFSDir folder(dir.path());
    EXPECT_EQ(folder.delimiter(), "/");

    std::vector<std::string> names;
    // With false the symlink is left out, with true it is listed; sub shows up both times, but its
    // b.txt does not.
    folder.collectFiles(names, false);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub"}));
    names.clear();
    folder.collectFiles(names, true);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "link", "sub"}));

    names.clear();
    UnixFSDir(dir.file("missing")).collectFiles(names, true);
    EXPECT_TRUE(names.empty());
}
