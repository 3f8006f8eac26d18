/*
 * Checks how a path stored in a book record is turned into a real file path inside the library,
 * and that deletion goes through the same rule. A stored path is reduced to its last component,
 * which must have a known shape, and the result must still lie in the library folder once links
 * are resolved. An empty string stands for a refusal. A second temporary folder holds the files
 * that must survive.
 */
#include "library/cache/LibraryPathGuard.h"
#include "tests/library/LibraryFixture.h"

#include <QFile>
#include <QFileInfo>

namespace {

// 32 lowercase hex digits, the base name the guard accepts for book and cover files.
const QString kMd5 = QStringLiteral("0123456789abcdef0123456789abcdef");

class PathGuard : public LibraryFixture {
protected:
    QTemporaryDir outside;

    QString inBooks(const QString& name) const { return library.filePath(QStringLiteral("reader/bp/") + name); }
    static bool touch(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("x") == 1;
    }
    // Only the path is set, so the outcome depends on nothing else in the record.
    static std::unique_ptr<FileEntity> withPath(const QString& bookPath) {
        auto entity = std::make_unique<FileEntity>();
        entity->bookPath = bookPath;
        return entity;
    }
};

TEST_F(PathGuard, AcceptsOnlyTheNamesTheLibraryGives) {
    // The expected paths are canonical because the guard resolves links, and the temporary folder
    // may itself be reached through one.
    const QString books = QFileInfo(library.filePath("reader/bp")).canonicalFilePath() + "/";
    // Each pair is the stored path and the expected result. The digits must be exactly 32 and
    // lowercase, while the extension may be in either case: one more 0 makes 33 digits and is
    // refused. The number_number form goes with .mindz only, and its first number may be negative.
    const std::pair<QString, QString> cases[] = {
        {"reader/bp//" + kMd5 + ".epub", books + kMd5 + ".epub"},
        {"/reader/bp/" + kMd5 + ".EPUB", books + kMd5 + ".EPUB"},
        {"reader/bp//" + kMd5 + ".woff2", books + kMd5 + ".woff2"},
        {"reader/bp//7_1700000000000.mindz", books + "7_1700000000000.mindz"},
        {"reader/bp//-1_1700000000000.mindz", books + "-1_1700000000000.mindz"},
        // Only the last component counts, so a folder part can lead nowhere.
        {"../../etc/" + kMd5 + ".txt", books + kMd5 + ".txt"},
        {"", ""},
        {"reader/bp//", ""},
        {"..", ""},
        {"../x", ""},
        {"/etc/passwd", ""},
        {"reader/bp//" + kMd5.toUpper() + ".epub", ""},
        {"reader/bp//" + kMd5 + ".exe", ""},
        {"reader/bp//" + kMd5, ""},
        {"reader/bp//" + kMd5 + "0.epub", ""},
        {"reader/bp//7_1700000000000.epub", ""},
        {"reader/bp//7_x.mindz", ""},
    };
    for (const auto& [stored, expected] : cases) {
        EXPECT_EQ(FileUIService::libraryFilePath(withPath(stored).get()), expected) << stored.toStdString();
    }
}

TEST_F(PathGuard, ASymbolicLinkOutOfTheFolderIsRefused) {
    const QString target = outside.filePath("victim.txt");
    ASSERT_TRUE(touch(target));
    // The link's own name has an accepted shape, so only where it points can cause the refusal.
    ASSERT_TRUE(QFile::link(target, inBooks(kMd5 + ".txt")));
    auto linked = withPath("reader/bp//" + kMd5 + ".txt");
    EXPECT_TRUE(FileUIService::libraryFilePath(linked.get()).isEmpty());
    EXPECT_FALSE(FileUIService::deleteFile(linked.get()));
    EXPECT_TRUE(QFileInfo::exists(target));

    // A book-file folder that is itself a link out of the library is refused too.
    ASSERT_TRUE(QDir(library.path()).rename("reader/bp", "reader/bp-moved"));
    ASSERT_TRUE(QFile::link(outside.path(), library.filePath("reader/bp")));
    EXPECT_TRUE(FileUIService::libraryFilePath(withPath("reader/bp//" + kMd5 + ".epub").get()).isEmpty());
}

TEST_F(PathGuard, DeleteRemovesOnlyALibraryFile) {
    ASSERT_TRUE(touch(inBooks(kMd5 + ".epub")));
    const QString elsewhere = outside.filePath("victim.epub");
    ASSERT_TRUE(touch(elsewhere));
    EXPECT_FALSE(FileUIService::deleteFile(withPath(elsewhere).get()));
    // The name is well formed here, but no such file exists, so there is nothing to delete and the
    // result is false.
    EXPECT_FALSE(FileUIService::deleteFile(withPath("reader/bp//ffffffffffffffffffffffffffffffff.epub").get()));
    EXPECT_TRUE(FileUIService::deleteFile(withPath("reader/bp//" + kMd5 + ".epub").get()));
    EXPECT_FALSE(QFileInfo::exists(inBooks(kMd5 + ".epub")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
}

TEST_F(PathGuard, CoversLiveInTheThumbnailFolderAsPictures) {
    FileEntity entity;
    entity.coverPath = "reader/btp//" + kMd5 + ".jpeg";
    EXPECT_EQ(FileUIService::libraryCoverPath(&entity),
              QFileInfo(library.filePath("reader/btp")).canonicalFilePath() + "/" + kMd5 + ".jpeg");
    // The same base name is refused as a cover because .epub is not a picture extension.
    entity.coverPath = "reader/btp//" + kMd5 + ".epub";
    EXPECT_TRUE(FileUIService::libraryCoverPath(&entity).isEmpty());
    entity.coverPath.clear();
    EXPECT_TRUE(FileUIService::libraryCoverPath(&entity).isEmpty());
}

}  // namespace
