/*
 * Checks how paths are rewritten, split and turned into files, directories and streams. A path
 * here may carry an archive entry after a colon, so the tests pin which separator counts and where
 * each half is cut. The path tests compare strings, while the file tests work in a temporary
 * directory of their own. Paths that depend on the environment are compared with HOME and PWD as
 * the process sees them.
 */
#include "core/foundation/io/UnixFSManager.h"

#include "core/foundation/io/DirectoryService.h"
#include "core/foundation/io/UnixFileInputStream.h"
#include "core/foundation/io/UnixFileOutputStream.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>

namespace {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// Works on its own copy, since normalizeRealPath rewrites the string it is given in place.
std::string normalized(std::string path)
{
    UnixFSManager().normalizeRealPath(path);
    return path;
}

} // namespace

TEST(UnixFSManager, NormalizeRealPathMakesPathsAbsoluteAndClean)
{
    const std::string home = environment("HOME");
    const std::string pwd = environment("PWD");
    // Without absolute values there is nothing to resolve "~" or a relative path against, so the
    // expectations below would not hold.
    if (home.empty() || pwd.empty() || home[0] != '/' || pwd[0] != '/') {
        GTEST_SKIP() << "needs absolute HOME and PWD";
    }
    // Both sides are normalized, so a HOME or PWD that itself holds a trailing slash or a symbolic
    // dot part still compares equal.
    EXPECT_EQ(normalized("~"), normalized(home));
    EXPECT_EQ(normalized("~/books/a.epub"), normalized(home + "/books/a.epub"));
    EXPECT_EQ(normalized("books/a.epub"), normalized(pwd + "/books/a.epub"));
    EXPECT_EQ(normalized(""), normalized(pwd));
    // Only a tilde alone or before a slash stands for HOME; with a name after it the path stays as
    // it is, and PWD is not put in front either.
    EXPECT_EQ(normalized("~other/x"), "~other/x");

    const std::pair<const char*, const char*> absolute[] = {
        {"/", "/"},         {"/a/b/", "/a/b"},   {"/a/../b", "/b"},   {"/../a", "/a"},
        {"/a/b/..", "/a"},  {"/a/..", "/"},      {"/a/./b", "/a/b"},  {"/a//b", "/a/b"},
        {"/a/.", "/a"},     {"/a/b/../../c", "/c"},
    };
    for (const auto& [input, expected] : absolute) {
        EXPECT_EQ(normalized(input), expected) << input;
    }
}

TEST(UnixFSManager, ArchiveDelimiterIsTheLastColon)
{
    const UnixFSManager manager;
    EXPECT_EQ(manager.fileNameDelimiter(), ":");
    EXPECT_EQ(manager.dirDelimiter(), "/");
    // "/a/outer.zip" fills indices 0 to 11, so the first colon is at 12; "inner.zip" fills 13 to
    // 21, which puts the last one at 22.
    EXPECT_EQ(manager.findArchiveFileNameDelimiter("/a/outer.zip:inner.zip:x.html"), 22);
    EXPECT_EQ(manager.findArchiveFileNameDelimiter("/a/b.epub"), -1);
    // The colon follows nine characters, and the slash after it, inside the entry name, does not
    // move the result.
    EXPECT_EQ(manager.findLastFileNameDelimiter("/a/b.epub:c/d"), 9);
    // The directory separator is not a file-name delimiter.
    EXPECT_EQ(manager.findLastFileNameDelimiter("/a/b/c"), -1);
}

TEST(UnixFSManager, NormalizeCleansArchiveAndEntrySeparately)
{
    const UnixFSManager manager;
    // Before the colon "x/.." cancels out and the double slash folds into one; after it "./" and
    // "Text/.." go, and the entry stays relative, with no slash put in front.
    std::string path = "/books//x/../b.epub:./OEBPS/Text/../ch1.html";
    manager.normalize(path);
    EXPECT_EQ(path, "/books/b.epub:OEBPS/ch1.html");
    path = "/a/./b/";
    manager.normalize(path);
    EXPECT_EQ(path, "/a/b");
}

TEST(UnixFSManager, ParentPath)
{
    const UnixFSManager manager;
    // The root is its own parent, so a walk upwards has to stop by comparing with the root and not
    // by waiting for an empty path.
    EXPECT_EQ(manager.parentPath("/"), "/");
    // An entry's parent is the archive that holds it, not the OEBPS folder inside; the archive
    // file then has an ordinary directory as parent.
    EXPECT_EQ(manager.parentPath("/books/b.epub:OEBPS/ch1.html"), "/books/b.epub");
    EXPECT_EQ(manager.parentPath("/books/b.epub"), "/books");
    EXPECT_EQ(manager.parentPath("/b.epub"), "/");
    EXPECT_EQ(manager.rootDirectoryPath(), "/");
    ASSERT_NE(manager.rootDirectory(), nullptr);
    EXPECT_TRUE(manager.rootDirectory()->isRoot());
}

TEST(UnixFSManager, FileInfoRemoveAndCanRemove)
{
    TempDir dir;
    const std::string path = dir.write("f.txt", "12345");
    const UnixFSManager manager;

    const FileInfo info = manager.fileInfo(path);
    EXPECT_TRUE(info.exists);
    EXPECT_FALSE(info.isDirectory);
    EXPECT_EQ(info.size, 5u);
    EXPECT_GT(info.lastModified, 0);
    EXPECT_TRUE(manager.fileInfo(dir.path()).isDirectory);

    // A missing file gives zeroed fields, so callers need to look at exists to tell it from an
    // empty file.
    const FileInfo missing = manager.fileInfo(dir.file("missing"));
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.isDirectory);
    EXPECT_EQ(missing.size, 0u);
    EXPECT_EQ(missing.lastModified, 0);

    EXPECT_TRUE(manager.canRemoveFile(path));
    EXPECT_TRUE(manager.removeFile(path));
    EXPECT_FALSE(manager.fileInfo(path).exists);
    // The file is already gone, so a second removal reports failure.
    EXPECT_FALSE(manager.removeFile(path));
    EXPECT_FALSE(manager.canRemoveFile(dir.file("no-such-folder/f.txt")));
}

TEST(UnixFSManager, CreatesTheCoreStreamsAndDirectories)
{
    const UnixFSManager manager;
    EXPECT_NE(dynamic_cast<UnixFileInputStream*>(manager.createPlainInputStream("/x").get()), nullptr);
    EXPECT_NE(dynamic_cast<UnixFileOutputStream*>(manager.createOutputStream("/x").get()), nullptr);
    EXPECT_EQ(manager.createPlainDirectory("/x")->path(), "/x");
    TempDir dir;
    const std::string fresh = dir.file("new");
    EXPECT_EQ(manager.createNewDirectory(fresh)->path(), fresh);
    struct stat status;
    // A failing stat is the expected result: the directory object exists, the folder does not.
    EXPECT_NE(stat(fresh.c_str(), &status), 0) << "nothing is made on disk";
    EXPECT_EQ(manager.convertFilenameToUtf8("名字"), "名字");
    EXPECT_EQ(manager.mimeType("/x.epub"), "");
}
