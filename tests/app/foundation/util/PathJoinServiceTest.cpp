/*
 * Checks joining two path parts with a single slash and folding runs of slashes, purely on text
 * without touching the file system.
 */
#include "app/foundation/util/PathJoinService.h"

#include <gtest/gtest.h>

TEST(PathJoinServiceTest, JoinPutsExactlyOneSeparatorAtTheJunction) {
    // Slashes are trimmed only where the parts meet: "/a//b/" and "c//d" give "/a//b/c//d", runs
    // inside untouched. An empty part leaves the other as it is, so "/base/" gains no second
    // slash. A backslash is an ordinary character.
    const struct { const char* a; const char* b; const char* joined; } cases[] = {
        {"/home/u/.lumenary/", "/reader/bookdata/", "/home/u/.lumenary/reader/bookdata/"},
        {"/home/u/.lumenary/", "reader/bp/", "/home/u/.lumenary/reader/bp/"},
        {"/home/u/.lumenary", "reader/bp/", "/home/u/.lumenary/reader/bp/"},
        {"/home/u/.lumenary//", "//reader/bp/a.epub", "/home/u/.lumenary/reader/bp/a.epub"},
        {"/", "x", "/x"},
        {"", "/reader/bp/", "/reader/bp/"},
        {"/base/", "", "/base/"},
        {"c:\\.lumenary", "reader/bp/", "c:\\.lumenary/reader/bp/"},
        {"/a//b/", "c//d", "/a//b/c//d"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathJoinService::join(QString::fromUtf8(c.a), QString::fromUtf8(c.b)), QString::fromUtf8(c.joined))
            << c.a << " + " << c.b;
}

TEST(PathJoinServiceTest, CollapseFoldsEveryRunOfSeparators) {
    // Runs of two, three and four slashes all become one, unlike in a join.
    EXPECT_EQ(PathJoinService::collapseSeparators(QStringLiteral("/a//b///c////d.epub")), QStringLiteral("/a/b/c/d.epub"));
    EXPECT_EQ(PathJoinService::collapseSeparators(QStringLiteral("no/runs")), QStringLiteral("no/runs"));
    EXPECT_EQ(PathJoinService::collapseSeparators(QString()), QString());
}
