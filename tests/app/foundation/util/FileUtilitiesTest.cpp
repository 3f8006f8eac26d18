/*
 * Checks file digests, the emptying of a folder and the millisecond clock against real files in
 * temporary folders, which are removed when each test ends. The deletion tests build a small tree,
 * call deleteFile on its root and then look at what is left. Hidden entries and the targets of
 * links must survive it, and the root itself must remain.
 */
#include "app/foundation/util/DateTimeUtils.h"
#include "app/foundation/util/FileCommonService.h"
#include "app/foundation/util/FileMD5Service.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Creates the parent folders first, so a test can name a deep path directly. The assertion needs a
// function returning void and leaves only this helper when it fails, not the calling test. The
// file is closed on return, so its bytes are on hand for the next step.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
}  // namespace

TEST(FileMD5ServiceTest, DigestsOfContent) {
    QTemporaryDir dir;
    FileMD5Service md5;
    // A null digest means that the expected value is computed. The big content is 3145745 bytes,
    // 17 more than 3 MiB, so reading in blocks of a power of two ends with a partial block.
    const struct { const char* name; QByteArray content; const char* digest; } cases[] = {
        {"abc", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"empty", "", "d41d8cd98f00b204e9800998ecf8427e"},
        {"fox", "The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"big", QByteArray(3 * 1024 * 1024 + 17, 'a'), nullptr},
    };
    for (const auto& c : cases) {
        writeFile(dir.filePath(QLatin1String(c.name)), c.content);
        // Known digests are literals, which keeps the small cases independent of Qt's hash; the
        // big one is hashed in memory in one go and compared with the file's result.
        const QString expected = c.digest ? QString::fromLatin1(c.digest)
                                          : QString::fromLatin1(QCryptographicHash::hash(c.content,
                                                                                         QCryptographicHash::Md5)
                                                                    .toHex());
        EXPECT_EQ(md5.md5file(dir.filePath(QLatin1String(c.name))), expected) << c.name;
    }
    EXPECT_EQ(md5.md5file(dir.filePath(QStringLiteral("missing"))), QString());
    // A folder cannot be read as a file and gives the same empty result as a missing path, unlike
    // an empty file, which has a digest.
    EXPECT_EQ(md5.md5file(dir.path()), QString());
}

TEST(FileCommonServiceTest, EmptiesVisibleEntriesAndKeepsTheFolder) {
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("cache"));
    writeFile(root + QStringLiteral("/a.p"), "a");
    writeFile(root + QStringLiteral("/B.cache"), "b");
    writeFile(root + QStringLiteral("/deep/er/x.cache"), "x");
    writeFile(root + QStringLiteral("/keep/.hidden"), "h");
    writeFile(root + QStringLiteral("/keep/visible"), "v");
    writeFile(root + QStringLiteral("/.top-hidden"), "t");

    FileCommonService::deleteFile(root);
    EXPECT_TRUE(QFileInfo(root).isDir());
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a.p")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/B.cache")));
    // The whole branch goes, since it holds nothing hidden.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/deep")));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/keep/visible")));
    // A hidden file is kept, and with it the folder around it, although the visible file beside it
    // is deleted.
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/keep/.hidden")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/.top-hidden")));

    // A trailing separator names the same folder.
    writeFile(root + QStringLiteral("/again"), "a");
    FileCommonService::deleteFile(root + QStringLiteral("/"));
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/again")));

    // A folder that does not exist must simply be tolerated; there is no result to check.
    FileCommonService::deleteFile(dir.filePath(QStringLiteral("missing")));
}

TEST(FileCommonServiceTest, LinksAreRemovedNotFollowed) {
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("cache"));
    const QString outside = dir.filePath(QStringLiteral("library"));
    writeFile(outside + QStringLiteral("/book.epub"), "book");
    writeFile(root + QStringLiteral("/a.p"), "a");
    // The link sits inside the folder to be emptied and points to a sibling outside it.
    ASSERT_TRUE(QFile::link(outside, root + QStringLiteral("/linked")));

    FileCommonService::deleteFile(root);
    // isSymLink looks at the link itself, whereas an existence check would follow it to the
    // target.
    EXPECT_FALSE(QFileInfo(root + QStringLiteral("/linked")).isSymLink());
    // Following the link while deleting would have removed this book.
    EXPECT_TRUE(QFileInfo::exists(outside + QStringLiteral("/book.epub")));
}

TEST(DateTimeUtilsTest, MillisecondsSinceTheEpoch) {
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    // Bracketed by two readings of the system clock, so the check needs no tolerance, as long as
    // the clock is not set back meanwhile.
    const qint64 now = DateTimeUtils::getTimes();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_GE(now, before);
    EXPECT_LE(now, after);
    // Text that is not a number converts to 0 and fails the lower bound below.
    const qint64 fromText = DateTimeUtils::getTimesString().toLongLong();
    EXPECT_GE(fromText, now);
    EXPECT_LE(fromText, QDateTime::currentMSecsSinceEpoch());
}
