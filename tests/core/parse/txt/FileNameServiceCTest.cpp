/*
 * Checks how file names, extensions and stems are cut from path strings, and how a folder and a
 * name are joined.
 */
#include "core/parse/txt/FileNameServiceC.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(FileNameServiceCTest, CutsNamesFromTheEnd)
{
    // The extension follows the last dot of the whole path, so "/books.d/abc" gives "d/abc". The
    // name follows the last slash, and without a slash both name and stem are empty.
    const struct {
        std::string path;
        std::string extension;
        std::string fileName;
        std::string stem;
    } cases[] = {
        {"/books/abc.txt", "txt", "abc.txt", "abc"},
        {"/books/a.b.txt", "txt", "a.b.txt", "a.b"},
        {"/books/abc.tar.gz", "gz", "abc.tar.gz", "abc.tar"},
        {"/books.d/abc", "d/abc", "abc", "abc"},
        {"/books/.txt", "txt", ".txt", ""},
        {"/books/...txt", "txt", "...txt", ".."},
        {"/books/", "", "", ""},
        {"abc.txt", "txt", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileNameServiceC::getFileExtendName(c.path), c.extension) << c.path;
        EXPECT_EQ(FileNameServiceC::getFileName(c.path), c.fileName) << c.path;
        EXPECT_EQ(FileNameServiceC::getFileNameOutExtend(c.path), c.stem) << c.path;
    }
}

TEST(FileNameServiceCJoinTest, AddsOneSeparator)
{
    EXPECT_EQ(FileNameServiceC::joinPath("/cache/", "a/a.d"), "/cache/a/a.d");
    EXPECT_EQ(FileNameServiceC::joinPath("/cache", "a/a.d"), "/cache/a/a.d");
    // An empty folder adds no separator, so the name stays relative instead of becoming "/a".
    EXPECT_EQ(FileNameServiceC::joinPath("", "a"), "a");
    EXPECT_EQ(FileNameServiceC::joinPath("/", "a"), "/a");
}

} // namespace
