/*
 * Pins the Qt-backed file hooks: splitting archive entry names, cleaning paths, file facts,
 * removal, and the streams and directories they hand out. Most cases call a QTFSManager built on
 * the stack, so nothing global changes. Only the installation case goes through FSManager's
 * process-wide instance, and it deletes that instance before it ends. The output stream is tested
 * on its own at the end, for appending and for a failed open. Cases that touch the disk do so in a
 * TempDir of their own.
 */
#include "app/foundation/hook/QTFSManager.h"
#include "app/foundation/hook/QTFileOutputStream.h"
#include "core/foundation/io/DirectoryService.h"
#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/MessageCapture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

// Makes a single read of at most 64 bytes, then shrinks the string to the count returned. That is
// enough for the five bytes of "hello"; a longer stream would come back cut at 64.
std::string readAll(InputStream& stream) {
    std::string bytes(64, '\0');
    bytes.resize(stream.read(bytes.data(), bytes.size()));
    return bytes;
}

TEST(QTFSManagerTest, ArchiveEntriesAreSplitAtTheLastQuestionMark) {
    const QTFSManager manager;
    EXPECT_EQ(manager.fileNameDelimiter(), "?");
    EXPECT_EQ(manager.dirDelimiter(), "/");
    // The index is that of the last "?", or -1 when there is none. In the epub path "/books/"
    // takes 0 to 6 and "a.epub" 7 to 12, so the "?" stands at 13. A colon does not split a name.
    const std::pair<std::string, int> cases[] = {
        {"a?b?c", 3}, {"abc", -1}, {"", -1}, {"?", 0}, {"/books/a.epub?OEBPS/ch1.xhtml", 13}, {"/b/a:b.epub", -1}};
    for (const auto& [path, index] : cases) EXPECT_EQ(manager.findArchiveFileNameDelimiter(path), index) << path;
}

TEST(QTFSManagerTest, PathsBecomeAbsoluteAndClean) {
    const QTFSManager manager;
    const std::string cwd = QDir::currentPath().toStdString();
    const std::string home = QDir::homePath().toStdString();  // the test main's fresh HOME
    EXPECT_EQ(manager.getCurrentWorkingDir(), cwd);
    EXPECT_EQ(manager.getUserHomeDir(), home);
    // A relative path is put under the working directory and "~" becomes the home folder, but only
    // when it stands alone or before a slash: "~user/x" is left as it is, not even made absolute.
    // A ".." above the root is dropped.
    const std::pair<std::string, std::string> cases[] = {
        {"", cwd},
        {"x/y/", cwd + "/x/y"},
        {"~", home},
        {"~/books/a.epub", home + "/books/a.epub"},
        {"~user/x", "~user/x"},
        {"/a//b/./c/", "/a/b/c"},
        {"/a/b/../c", "/a/c"},
        {"/a/b/..", "/a"},
        {"/../c", "/c"},
        {"/.", ""},
        {"/a/..", "/"},  // the root, not an empty path
        {"/", "/"},
    };
    for (const auto& [path, expected] : cases) {
        // normalizeRealPath changes its argument in place, so it gets a copy and the failure
        // message can still show the original path.
        std::string changed = path;
        manager.normalizeRealPath(changed);
        EXPECT_EQ(changed, expected) << "\"" << path << "\"";
    }
}

TEST(QTFSManagerTest, FileInformationOfAFileAFolderAndAMissingPath) {
    TempDir folder;
    const std::string file = folder.write("book.txt", "twelve bytes");
    // A fixed time, set on the file itself, lets lastModified be compared exactly and shows that
    // it counts whole seconds since the epoch, not milliseconds.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1700000000);
    QFile handle(QString::fromStdString(file));
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    ASSERT_TRUE(handle.setFileTime(stamp, QFileDevice::FileModificationTime));
    handle.close();

    const QTFSManager manager;
    const FileInfo info = manager.fileInfo(file);
    EXPECT_TRUE(info.exists);
    EXPECT_FALSE(info.isDirectory);
    EXPECT_EQ(info.size, 12u);
    EXPECT_EQ(info.lastModified, 1700000000);

    const FileInfo dir = manager.fileInfo(folder.path());
    EXPECT_TRUE(dir.exists);
    EXPECT_TRUE(dir.isDirectory);

    // A missing path is no error: its size and time are plain zeros. An empty file has size 0 too,
    // so a caller must look at exists to tell the two apart.
    const FileInfo missing = manager.fileInfo(folder.file("missing"));
    EXPECT_FALSE(missing.exists);
    EXPECT_FALSE(missing.isDirectory);
    EXPECT_EQ(missing.size, 0u);
    EXPECT_EQ(missing.lastModified, 0);
}

TEST(QTFSManagerTest, RemovingReportsWhetherTheFileWentAway) {
    TempDir folder;
    const std::string file = folder.write("a_book.cache", "stale");
    const QTFSManager manager;
    EXPECT_TRUE(manager.removeFile(file));
    EXPECT_FALSE(std::filesystem::exists(file));
    // The second removal finds no file and returns false, yet canRemoveFile still says true for
    // the same path. Its answer is therefore no proof that the file exists.
    EXPECT_FALSE(manager.removeFile(file));
    EXPECT_TRUE(manager.canRemoveFile(file));
}

TEST(QTFSManagerTest, HandsOutTheCoresStreamsAndDirectoriesAndItsOwnOutputStream) {
    TempDir folder;
    const std::string file = folder.write("sub/one.txt", "hello");
    const QTFSManager manager;

    auto input = manager.createPlainInputStream(file);
    ASSERT_TRUE(input->open());
    EXPECT_EQ(readAll(*input), "hello");

    auto output = manager.createOutputStream(folder.file("out.bin"));
    EXPECT_NE(dynamic_cast<QTFileOutputStream*>(output.get()), nullptr);

    // On a folder that exists both factories list the same content, and the names come without the
    // folder's path. Asking for a "new" directory does not empty it.
    for (const bool isNew : {false, true}) {
        auto directory = isNew ? manager.createNewDirectory(folder.file("sub")) : manager.createPlainDirectory(folder.file("sub"));
        std::vector<std::string> names;
        directory->collectFiles(names, false);
        EXPECT_EQ(names, std::vector<std::string>{"one.txt"});
    }
    EXPECT_FALSE(std::filesystem::exists(folder.file("new")));
    manager.createNewDirectory(folder.file("new"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("new")));  // nothing is made on disk

    // These hooks do no work of their own: a path or name comes back unchanged, even with ".." in
    // it, and the others answer with an empty string. rootDirectory gives null, so its result must
    // be checked before use.
    EXPECT_EQ(manager.resolveSymlink("/x/../y"), "/x/../y");
    EXPECT_EQ(manager.convertFilenameToUtf8("名"), "名");
    EXPECT_EQ(manager.mimeType(file), "");
    EXPECT_EQ(manager.rootDirectory(), nullptr);
    EXPECT_EQ(manager.rootDirectoryPath(), "");
    EXPECT_EQ(manager.parentPath(file), "");
}

TEST(QTFSManagerTest, InstalledOnceTheCoreNamesEntriesWithIt) {
    QTFSManager::createInstance();
    FSManager* first = FSManager::Instance();
    EXPECT_NE(dynamic_cast<QTFSManager*>(first), nullptr);
    QTFSManager::createInstance();  // replaces and deletes the first (the sanitizer sees a leak otherwise)
    EXPECT_NE(dynamic_cast<QTFSManager*>(FSManager::Instance()), nullptr);

    // A book file whose own name holds "?" is split there too: the core cannot tell.
    const FileService entry("/books/what?.epub?OEBPS/ch1.xhtml");
    // The first "?" is at 11 and the one before the entry name at 17. With the entry present the
    // last one wins and the split is right; the book's path alone is split inside its own name.
    EXPECT_EQ(FSManager::Instance()->findArchiveFileNameDelimiter("/books/what?.epub"), 11);
    EXPECT_EQ(FSManager::Instance()->findArchiveFileNameDelimiter(entry.path()), 17);
    // The instance is shared by the process, so it is dropped here to keep the Qt manager out of
    // the tests that run later.
    FSManager::deleteInstance();
    EXPECT_EQ(dynamic_cast<QTFSManager*>(FSManager::Instance()), nullptr);
}

TEST(QTFileOutputStreamTest, AppendsOnEveryOpeningAndClosesOnce) {
    TempDir folder;
    const std::string path = folder.file("a_book.cache");
    QTFileOutputStream stream(path);
    stream.close();  // never opened: nothing to do
    ASSERT_TRUE(stream.open());
    EXPECT_TRUE(stream.write("abc", 3));
    stream.close();
    stream.close();
    ASSERT_TRUE(stream.open());
    stream.seek(0);  // append mode: still written at the end
    EXPECT_TRUE(stream.write(std::string("de")));
    // Writing no bytes counts as success, so a caller need not skip empty pieces.
    EXPECT_TRUE(stream.write("", 0));
    stream.close();
    EXPECT_EQ(TempDir::read(path), "abcde");
    {
        QTFileOutputStream open(path);
        ASSERT_TRUE(open.open());
        open.write(std::string("f"));
    }  // the destructor closes and flushes
    EXPECT_EQ(TempDir::read(path), "abcdef");
}

TEST(QTFileOutputStreamTest, OpenInAMissingFolderFailsWithThreeReports) {
    TempDir folder;
    QTFileOutputStream stream(folder.file("missing/a_book.cache"));
    MessageCapture capture;
    // The failure is reported by two routes, so two captures are needed: one line goes to standard
    // output, and two messages go through Qt's message handler, where the debug stream puts quotes
    // around the second.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(stream.open());
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "open fail errno = 2 reason = No such file or directory \n");
    EXPECT_EQ(capture.texts(),
              (QStringList{"QTFileOutputStream::open()", "\"open fail reason = No such file or directory errno = 2\""}));
    EXPECT_FALSE(stream.write("x", 1));  // no handle
    // Closing after a failed open must do no harm, as there is no handle to release.
    stream.close();
}

}  // namespace
