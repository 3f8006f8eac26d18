/*
 * Pins how paths are split into name and extension, and how a stored file's name is built from a
 * digest and the extension of its source path. Both tests are tables of inputs and results,
 * including odd ones such as hidden files, trailing dots and paths without a slash.
 */
#include "app/foundation/util/FileNameService.h"

#include <gtest/gtest.h>

TEST(FileNameServiceTest, PartsOfPaths) {
    FileNameService names;
    // The extension follows the last dot of the last path part, so "/a.b/c" has none. File names
    // need a slash: "bare.txt" has an extension but an empty name, and backslashes do not count as
    // separators. A path ending in a slash gives three empty strings.
    const struct { const char* path; const char* extension; const char* fileName; const char* noExtension; } cases[] = {
        {"/x/y/book.epub", "epub", "book.epub", "book"},
        {"/x/y/archive.tar.gz", "gz", "archive.tar.gz", "archive.tar"},
        {"/x/.hidden", "hidden", ".hidden", ""},
        {"/a.b/c", "", "c", "c"},
        {"/a/b", "", "b", "b"},
        {"bare.txt", "txt", "", ""},
        {"/x/ends.", "", "ends.", "ends"},
        {"/x/y/", "", "", ""},
        {"C:\\a.b\\c", "", "", ""},
        {"/书/中文.TXT", "TXT", "中文.TXT", "中文"},
    };
    for (const auto& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(names.getFileExtendName(path), QString::fromUtf8(c.extension)) << c.path;
        EXPECT_EQ(names.getFileName(path), QString::fromUtf8(c.fileName)) << c.path;
        EXPECT_EQ(names.getFileNameNoExtend(path), QString::fromUtf8(c.noExtension)) << c.path;
    }
    // This variant takes a name without a folder and cuts at the last dot only, so "a.b.c" keeps
    // "a.b".
    EXPECT_EQ(names.getFileNameNoExtendFromNoDir(QStringLiteral("a.b.c")), QStringLiteral("a.b"));
    EXPECT_EQ(names.getFileNameNoExtendFromNoDir(QStringLiteral("plain")), QStringLiteral("plain"));
}

TEST(FileNameServiceTest, Md5FileNameIsABareName) {
    FileNameService names;
    const QString md5 = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
    // Separators vanish and runs of dots shrink to one: "../../etc/passwd" with ".txt" ends as
    // ".etcpasswd.txt", and "abc.." with ".epub" as "abc.epub".
    const struct { const char* md5; const char* path; const char* name; } cases[] = {
        {"900150983cd24fb0d6963f7d28e17f72", "/x/book.epub", "900150983cd24fb0d6963f7d28e17f72.epub"},
        {"900150983cd24fb0d6963f7d28e17f72", "/x/noext", "900150983cd24fb0d6963f7d28e17f72."},
        {"900150983cd24fb0d6963f7d28e17f72", "/a.b/c", "900150983cd24fb0d6963f7d28e17f72."},
        {"../../etc/passwd", "/x/a.txt", ".etcpasswd.txt"},
        {"sub/dir\\name", "/x/a.epub", "subdirname.epub"},
        {"abc..", "/x/a.epub", "abc.epub"},
    };
    for (const auto& c : cases) {
        const QString name = names.md5FileName(QString::fromUtf8(c.md5), QString::fromUtf8(c.path));
        EXPECT_EQ(name, QString::fromUtf8(c.name)) << c.md5 << " " << c.path;
        // Stated apart from the exact names, so a row added later is held to the same rule.
        EXPECT_FALSE(name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
                     || name.contains(QLatin1String("..")));
    }
    // Without an extension the dot still stays at the end.
    EXPECT_TRUE(names.md5FileName(md5, QStringLiteral("/x/noext")).endsWith(QLatin1Char('.')));
}
