/*
 * Checks that a package summary saved for a book reads back unchanged, and that a stored one is
 * refused once the book or the stored file no longer fits it. The fixture writes a small book file
 * and fills a summary. The tests save through one PackageSummaryCache object and load through
 * another, so nothing kept inside an object can stand in for the file on disk.
 */
#include "core/parse/cache/PackageSummaryCache.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>

#include <fstream>
#include <functional>
#include <string>

namespace {

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class PackageSummaryCacheTest : public ::testing::Test {
protected:
    PackageSummaryCacheTest()
    {
        writeFile(bookPath, "the book's bytes");
        summary.packagePath = bookPath + ":OEBPS/content.opf";
        summary.ncxHref = "OEBPS/toc.ncx";
        summary.navHref = "OEBPS/nav.xhtml";
        summary.readProblem = "spine entries naming no file of the book, left empty : 1";
        // The space inside a name and the empty last name must both survive. The empty one still
        // holds its place, keeping three names level with three sizes.
        summary.htmlFileNames = {"OEBPS/Text/c1.xhtml", "OEBPS/Text/c 2.xhtml", ""};
        summary.styleSheetPaths = {bookPath + ":OEBPS/Styles/s.css"};
        // One size per HTML file name. 5678901234 exceeds the 32-bit maximum of 4294967295; cut to
        // 32 bits it would read back as 1383933938 and fail the comparison.
        summary.blockSizes = {1234, 5678901234ULL, 0};
    }

    // Must stay ahead of the paths, which are built from it in declaration order.
    TempDir folder;
    const std::string bookPath = folder.file("book.epub");
    const std::string cachePath = folder.file("book.p");
    const std::string filePath = cachePath + ".package";
    PackageSummary summary;
};

TEST_F(PackageSummaryCacheTest, ASavedSummaryReadsBackWhole)
{
    ASSERT_TRUE(PackageSummaryCache(cachePath).save(bookPath, summary));
    PackageSummary read;
    ASSERT_TRUE(PackageSummaryCache(cachePath).load(bookPath, read));
    EXPECT_EQ(read.packagePath, summary.packagePath);
    EXPECT_EQ(read.ncxHref, summary.ncxHref);
    EXPECT_EQ(read.navHref, summary.navHref);
    EXPECT_EQ(read.readProblem, summary.readProblem);
    EXPECT_EQ(read.htmlFileNames, summary.htmlFileNames);
    EXPECT_EQ(read.styleSheetPaths, summary.styleSheetPaths);
    EXPECT_EQ(read.blockSizes, summary.blockSizes);
}

TEST_F(PackageSummaryCacheTest, ASummaryOfAnotherBookFileOrADamagedOneIsNone)
{
    const struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"no summary", [this] { std::remove(filePath.c_str()); }},
        {"book rewritten", [this] { writeFile(bookPath, "another book, longer"); }},
        {"book touched",
         [this] {
             // Only the file times change here; bytes and length stay the same, so a check of the
             // length alone would miss it.
             const struct timeval times[2] = {{1000000000, 0}, {1000000000, 0}};
             ASSERT_EQ(::utimes(bookPath.c_str(), times), 0);
         }},
        {"book gone", [this] { std::remove(bookPath.c_str()); }},
        {"cut short",
         [this] {
             const std::string bytes = readFile(filePath);
             writeFile(filePath, bytes.substr(0, bytes.size() - 3));
         }},
        {"a byte changed",
         [this] {
             std::string bytes = readFile(filePath);
             // Flips one bit and keeps the length: in a 100-byte file this is the byte at index
             // 95.
             bytes[bytes.size() - 5] ^= 0x20;
             writeFile(filePath, bytes);
         }},
        {"another format",
         [this] {
             std::string bytes = readFile(filePath);
             bytes[4] = 9;
             writeFile(filePath, bytes);
         }},
        {"empty file", [this] { writeFile(filePath, ""); }},
    };
    for (const Case& c : cases) {
        // Earlier cases rewrite or delete the book, so each pass restores it and saves afresh
        // before doing its own damage.
        writeFile(bookPath, "the book's bytes");
        ASSERT_TRUE(PackageSummaryCache(cachePath).save(bookPath, summary)) << c.name;
        c.change();
        PackageSummary read;
        EXPECT_FALSE(PackageSummaryCache(cachePath).load(bookPath, read)) << c.name;
        // A refused load must not leave half-read names behind, even when the damage sits near the
        // end of the file.
        EXPECT_TRUE(read.htmlFileNames.empty()) << c.name;
    }
    // The same file under another path is another book.
    writeFile(bookPath, "the book's bytes");
    ASSERT_TRUE(PackageSummaryCache(cachePath).save(bookPath, summary));
    const std::string moved = folder.file("moved.epub");
    // A rename keeps the bytes and the modification time, leaving the path as the difference.
    ASSERT_EQ(std::rename(bookPath.c_str(), moved.c_str()), 0);
    PackageSummary read;
    EXPECT_FALSE(PackageSummaryCache(cachePath).load(moved, read));
}

TEST_F(PackageSummaryCacheTest, ASummaryWhoseSizesDoNotMatchItsFilesIsNotSaved)
{
    // Leaves two sizes for three file names. The save must fail, and the load after it must find
    // nothing stored.
    summary.blockSizes.pop_back();
    EXPECT_FALSE(PackageSummaryCache(cachePath).save(bookPath, summary));
    PackageSummary read;
    EXPECT_FALSE(PackageSummaryCache(cachePath).load(bookPath, read));
}

} // namespace
