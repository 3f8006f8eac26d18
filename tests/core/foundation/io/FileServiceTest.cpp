/*
 * Exercises the file handle end to end: splitting paths, finding entries in archives, choosing an
 * input or output stream, listing folders and removing files. The fixture installs a manager with
 * the delimiter under test, builds files in a temporary folder and remembers every archive it
 * writes, so that cached zip entries can be dropped after each test. Parameterized tests run once
 * with the colon and once with the question mark, and build entry paths through the manager
 * instead of spelling out a delimiter. The last tests need no fixture and set up what they use
 * themselves.
 */
#include "core/foundation/io/FileService.h"

#include "core/foundation/io/DirectoryService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/io/OutputStream.h"
#include "core/foundation/io/UnixFSDir.h"
#include "core/foundation/io/UnixFileInputStream.h"
#include "core/foundation/zip/GzipInputStream.h"
#include "core/foundation/zip/ZipDir.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/foundation/zip/ZipInputStream.h"
#include "tests/support/StreamContents.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Folds both failures, no stream at all and a stream that does not open, into one marker text, so
// a comparison fails with a readable message instead of a crash.
std::string contentOf(const FileService& file)
{
    std::unique_ptr<InputStream> stream = file.inputStream();
    if (stream == nullptr || !stream->open()) {
        return "<unreadable>";
    }
    return StreamContents::readAll(*stream);
}

// Both the core's default delimiter and the application's.
class FileServiceTest : public ::testing::TestWithParam<char> {
protected:
    // Runs before the members are destroyed, so the manager and the folder still exist while the
    // caches are dropped by archive path.
    void TearDown() override
    {
        for (const std::string& archive : archives) {
            ZipEntryCache::deleteZipEntryCache(archive);
        }
    }

    std::string archive(const std::string& name, const ZipFixture& fixture)
    {
        // Recording the path is what makes TearDown drop its cache; an archive written without
        // this helper has to be added by hand.
        archives.push_back(fixture.writeTo(dir.file(name)));
        return archives.back();
    }

    std::string entry(const std::string& archivePath, const std::string& name) const
    {
        return manager.entryPath(archivePath, name);
    }

    // Declared first, so it is installed before the other members are built and goes away after
    // them.
    TestFSManager manager{GetParam()};
    TempDir dir;
    std::vector<std::string> archives;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Delimiters, FileServiceTest, ::testing::Values(':', '?'),
                         [](const ::testing::TestParamInfo<char>& info) {
                             // A test name may hold letters and digits but not the delimiter
                             // characters, so each gets a word.
                             return info.param == ':' ? std::string("Colon") : std::string("QuestionMark");
                         });

TEST_P(FileServiceTest, NamesExtensionsAndArchiveTypes)
{
    struct Case {
        std::string path;
        std::string name;
        std::string stem;
        std::string extension;
        int archiveType;
    };
    // The name is cut at the entry delimiter, not at slashes, so a plain path is its own name.
    // Extensions come back in lower case while the stem keeps its spelling: "/b/notes.txt.GZ"
    // gives "gz" and "/b/notes.txt". A leading dot starts no extension.
    const Case cases[] = {
        {entry("/b/book.epub", "OEBPS/ch1.xhtml"), "OEBPS/ch1.xhtml", "OEBPS/ch1", "xhtml", FileService::NONE},
        {"/b/BOOK.EPUB", "/b/BOOK.EPUB", "/b/BOOK", "epub", FileService::ZIP},
        {"/b/x.Zip", "/b/x.Zip", "/b/x", "zip", FileService::ZIP},
        {"/b/notes.txt.GZ", "/b/notes.txt.GZ", "/b/notes.txt", "gz", FileService::GZIP},
        {entry("/b/a.epub", "Text/c.Gz"), "Text/c.Gz", "Text/c", "gz", FileService::GZIP},
        {"README", "README", "README", "", FileService::NONE},
        {".hidden", ".hidden", ".hidden", "", FileService::NONE},
        {entry("/b/a.epub", ".hidden"), ".hidden", ".hidden", "", FileService::NONE},
        {entry("/b/a.epub", "Images/封面.JPG"), "Images/封面.JPG", "Images/封面", "jpg", FileService::NONE},
    };
    for (const Case& c : cases) {
        const FileService file(c.path);
        EXPECT_EQ(file.path(), c.path);
        EXPECT_EQ(file.name(), c.name) << c.path;
        EXPECT_EQ(file.nameWithoutExtension(), c.stem) << c.path;
        EXPECT_EQ(file.extension(), c.extension) << c.path;
        EXPECT_EQ(file.archiveType(), c.archiveType) << c.path;
    }
}

TEST_P(FileServiceTest, ContainerAndPhysicalPaths)
{
    // Two levels deep, the physical path goes out to the file on disk, while the container goes up
    // a single level, to inner.zip within outer.zip.
    const std::string nested = entry(entry("/b/outer.zip", "inner.zip"), "x.html");
    EXPECT_EQ(FileService(nested).physicalFilePath(), "/b/outer.zip");
    EXPECT_EQ(FileService(nested).getContainerArchive().path(), entry("/b/outer.zip", "inner.zip"));
    EXPECT_EQ(FileService(entry("/b/book.epub", "a/b.html")).getContainerArchive().path(), "/b/book.epub");
    EXPECT_EQ(FileService(entry("/b/book.epub", "a/b.html")).getContainerArchive().archiveType(), FileService::ZIP);
    // A file outside any archive has a container with an empty path, but is its own physical file.
    EXPECT_EQ(FileService("/b/book.epub").getContainerArchive().path(), "");
    EXPECT_EQ(FileService("/b/book.epub").physicalFilePath(), "/b/book.epub");
}

TEST_P(FileServiceTest, EntriesExistExactlyWhenTheArchiveHoldsThem)
{
    const std::string book = archive("book.epub", ZipFixture::epub().deflated("OEBPS/ch1.xhtml", "<html/>"));
    const FileService chapter(entry(book, "OEBPS/ch1.xhtml"));
    EXPECT_TRUE(chapter.exists());
    EXPECT_FALSE(chapter.isDirectory());
    EXPECT_EQ(chapter.size(), FileService(book).size()) << "size and time stay the archive's";
    EXPECT_EQ(chapter.lastModified(), FileService(book).lastModified());

    // Entry names are compared exactly: another letter case or a leading "./" does not match, as
    // the handle does not normalize the path.
    EXPECT_FALSE(FileService(entry(book, "OEBPS/CH1.xhtml")).exists());
    EXPECT_FALSE(FileService(entry(book, "./OEBPS/ch1.xhtml")).exists());
    EXPECT_FALSE(FileService(entry(dir.file("missing.epub"), "OEBPS/ch1.xhtml")).exists());
    // The extension says zip, but the container is a folder on disk; the file x inside it must not
    // be taken for an entry.
    dir.write("folder.epub/x", "a folder, not an archive");
    EXPECT_FALSE(FileService(entry(dir.file("folder.epub"), "x")).exists());

    std::unique_ptr<InputStream> stream = chapter.inputStream();
    ASSERT_NE(dynamic_cast<ZipInputStream*>(stream.get()), nullptr);
    ASSERT_TRUE(stream->open());
    EXPECT_EQ(StreamContents::readAll(*stream), "<html/>");

    // A missing entry is reported by open(), not by a null stream, so callers have to check both.
    std::unique_ptr<InputStream> missing = FileService(entry(book, "nope.html")).inputStream();
    ASSERT_NE(missing, nullptr) << "a missing entry still gives a stream";
    EXPECT_FALSE(missing->open());
}

TEST_P(FileServiceTest, PlainFilesDirectoriesAndGzip)
{
    const std::string text = dir.write("a.txt", "plain text");
    EXPECT_TRUE(FileService(text).exists());
    EXPECT_EQ(FileService(text).size(), 10u);
    EXPECT_NE(dynamic_cast<UnixFileInputStream*>(FileService(text).inputStream().get()), nullptr);
    EXPECT_EQ(contentOf(FileService(text)), "plain text");

    std::unique_ptr<InputStream> missing = FileService(dir.file("missing.txt")).inputStream();
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->open());

    // Unlike a missing file, which gives a stream that fails to open, a folder gives none.
    EXPECT_EQ(FileService(dir.path()).inputStream(), nullptr) << "a folder gives no stream";
    EXPECT_TRUE(FileService(dir.path()).isDirectory());

    const std::string gz = dir.write("notes.txt.gz", ZipFixture::gzip("inflated text"));
    EXPECT_NE(dynamic_cast<GzipInputStream*>(FileService(gz).inputStream().get()), nullptr);
    EXPECT_EQ(contentOf(FileService(gz)), "inflated text");

    // Two layers are undone here: the entry is read out of the zip, then inflated because its own
    // name ends in gz.
    const std::string book = archive("g.epub", ZipFixture().stored("t/x.gz", ZipFixture::gzip("zipped gzip")));
    EXPECT_EQ(contentOf(FileService(entry(book, "t/x.gz"))), "zipped gzip");

    FileService unreadable(text);
    // The forced type wins over the one derived from the name; the same text file was readable
    // above.
    unreadable.forceArchiveType(FileService::UNREADABLE);
    EXPECT_EQ(unreadable.inputStream(), nullptr);
}

TEST_P(FileServiceTest, NestedArchivesAndNonArchiveContainers)
{
    // The inner archive is built as bytes and stored as an entry, so reading x.html means opening
    // one zip through another.
    const std::string inner = ZipFixture().deflated("x.html", "inner entry").bytes();
    const std::string outer = archive("outer.zip", ZipFixture().stored("inner.zip", inner));
    const std::string nestedPath = entry(entry(outer, "inner.zip"), "x.html");
    // The inner archive is a path of its own to the entry cache, so it is listed for TearDown next
    // to the outer one.
    archives.push_back(entry(outer, "inner.zip"));
    EXPECT_TRUE(FileService(nestedPath).exists());
    EXPECT_EQ(contentOf(FileService(nestedPath)), "inner entry");

    // A container that is no archive: the whole path names a plain file.
    const std::string odd = dir.write(std::string("odd") + GetParam() + "name.txt", "plain");
    // With the colon the file is odd:name.txt; splitting it would look for a container "odd",
    // which does not exist, yet the file must be found.
    const FileService plain(odd);
    EXPECT_TRUE(plain.exists());
    EXPECT_EQ(contentOf(plain), "plain");
}

TEST_P(FileServiceTest, OutputStreamsOnlyForPlainUncompressedFiles)
{
    const std::string path = dir.file("out.txt");
    std::unique_ptr<OutputStream> out = FileService(path).outputStream();
    ASSERT_NE(out, nullptr);
    ASSERT_TRUE(out->open());
    out->write(std::string("written"));
    out->close();
    EXPECT_EQ(TempDir::read(path), "written");

    // No stream is given for an entry inside an archive, whatever the entry's own type.
    EXPECT_EQ(FileService(entry(dir.file("b.epub"), "x.html")).outputStream(), nullptr);
    EXPECT_EQ(FileService(dir.file("x.gz")).outputStream(), nullptr);
    // Passing true lifts the refusal for gzip names seen in the line before.
    EXPECT_NE(FileService(dir.file("x.gz")).outputStream(true), nullptr);
    EXPECT_NE(FileService(dir.file("x.epub")).outputStream(), nullptr) << "zip is not a low-byte type";
}

TEST_P(FileServiceTest, DirectoriesOfFoldersAndArchives)
{
    // The entries are stored as b, a but expected as a, b. The names are not sorted by the test,
    // so the order has to come from the listing itself.
    const std::string book = archive("d.epub", ZipFixture().stored("b", "").stored("a", ""));
    std::unique_ptr<DirectoryService> zip = FileService(book).directory();
    ASSERT_NE(dynamic_cast<ZipDir*>(zip.get()), nullptr);
    std::vector<std::string> names;
    zip->collectFiles(names, false);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    // A zip folder joins items with the manager's entry delimiter, so itemPath gives a path that a
    // file handle can split again.
    EXPECT_EQ(zip->delimiter(), std::string(1, GetParam()));
    EXPECT_EQ(zip->itemPath("a"), entry(book, "a"));

    EXPECT_NE(dynamic_cast<UnixFSDir*>(FileService(dir.path()).directory().get()), nullptr);
    EXPECT_EQ(FileService(dir.write("plain.txt", "x")).directory(), nullptr);

    const FileService fresh(dir.file("fresh"));
    EXPECT_EQ(fresh.directory(), nullptr);
    // Passing true yields a folder object even though nothing exists at the path.
    ASSERT_NE(fresh.directory(true), nullptr);
    EXPECT_FALSE(fresh.exists()) << "nothing is made on disk; the information is read again";
}

TEST_P(FileServiceTest, RemoveDropsCachedInformation)
{
    const FileService file(dir.write("gone.txt", "x"));
    EXPECT_TRUE(file.exists());
    EXPECT_TRUE(file.canRemove());
    // The handle has already answered exists() and may hold that answer; after a removal it must
    // ask the disk again, which also makes the second remove() fail.
    EXPECT_TRUE(file.remove());
    EXPECT_FALSE(file.exists());
    EXPECT_FALSE(file.remove());
}

TEST(FileService, EmptyHandleAndHelpers)
{
    const FileService& none = FileService::NO_FILE;
    EXPECT_EQ(none.path(), "");
    EXPECT_EQ(none.name(), "");
    EXPECT_EQ(none.extension(), "");
    EXPECT_EQ(none.archiveType(), FileService::NONE);
    EXPECT_FALSE(none.exists());
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.mimeType(), "");

    EXPECT_EQ(FileService("/x.epub", "application/epub+zip").mimeType(), "application/epub+zip");
    EXPECT_EQ(FileService("/x.epub").mimeType(), "") << "the default manager knows no types";
    EXPECT_EQ(FileService::replaceIllegalCharacters("a:b?c", '_'), "a_b_c");
    // The length is given because the text holds a zero byte, at which a plain literal would end.
    // The eight characters from ">" through that byte each become a dash, so the result keeps all
    // 13 positions.
    EXPECT_EQ(FileService::replaceIllegalCharacters(std::string("<x|y>+;\\/\"*\0z", 13), '-'), "-x-y--------z");
    EXPECT_EQ(FileService::fileNameToUtf8("书.epub"), "书.epub");
}

TEST(FileService, ResolvedPathFollowsLinksOfTheArchiveOnly)
{
    TestFSManager manager('?');
    TempDir dir;
    dir.write("real.epub", "");
    ASSERT_EQ(symlink(dir.file("real.epub").c_str(), dir.file("link.epub").c_str()), 0);
    // The link is followed in the archive's path, while the entry part keeps its "a/.." untouched.
    const std::string resolved = FileService(dir.file("link.epub") + "?a/../b.html").resolvedPath();
    const std::string expected = "/real.epub?a/../b.html";
    ASSERT_GT(resolved.size(), expected.size());
    // Just the tail is compared, since the temporary folder's own path may change when its links
    // are resolved.
    EXPECT_EQ(resolved.substr(resolved.size() - expected.size()), expected);
}
