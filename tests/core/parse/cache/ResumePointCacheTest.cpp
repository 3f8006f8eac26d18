/*
 * Checks that resume points, grouped by block number, survive a save and a load, and that a stored
 * file is refused as a whole when the book changed, the bytes were damaged or the numbers
 * contradict each other. The fixture builds three blocks whose points agree with their file sizes.
 * The tests then save them, in some cases change something on disk, and load through a new cache
 * object.
 */
#include "core/parse/cache/ResumePointCache.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace {

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Derives the counters from the paragraph so that points differ from each other: paragraph 97
// gives image 9, hyperlink 32 and contentSeen true, while paragraph 0 gives zeros and false. The
// html flag is not set here.
ResumePoint point(std::uint64_t offset, int paragraph, std::vector<std::pair<std::uint64_t, std::uint32_t>> tags)
{
    ResumePoint made;
    made.offset = offset;
    made.bodyEnd = 120;
    made.openTags = std::move(tags);
    made.paragraph = paragraph;
    made.image = paragraph / 10;
    made.hyperlink = paragraph / 3;
    made.contentSeen = paragraph > 0;
    return made;
}

class ResumePointCacheTest : public ::testing::Test {
protected:
    ResumePointCacheTest()
    {
        writeFile(bookPath, "the book's bytes");
        // Offsets stay below the file size of 70000, and the tags open before their point. The
        // keys 0, 3 and 5 leave gaps, so block numbers have to be stored and not counted.
        blocks[0] = {"OEBPS/Text/one.xhtml", 70000, {point(16500, 40, {{130, 21}}), point(40000, 97, {{130, 21}, {900, 9}})}};
        blocks[3] = {"OEBPS/Text/four.xhtml", 20000, {point(16400, 0, {})}};
        // A point of a file read as HTML.
        blocks[5] = {"OEBPS/Text/six.html", 200000, {point(70000, 12, {{150, 30}})}};
        blocks[5].points.back().html = true;
    }

    TempDir folder;
    const std::string bookPath = folder.file("book.epub");
    const std::string cachePath = folder.file("book.p");
    const std::string filePath = cachePath + ".resume";
    std::map<int, ResumePointCache::Block> blocks;
};

TEST_F(ResumePointCacheTest, SavedPointsReadBackWhole)
{
    ASSERT_TRUE(ResumePointCache(cachePath).save(bookPath, blocks));
    std::map<int, ResumePointCache::Block> read;
    ASSERT_TRUE(ResumePointCache(cachePath).load(bookPath, read));
    ASSERT_EQ(read.size(), 3u);
    for (const auto& [block, saved] : blocks) {
        const ResumePointCache::Block& back = read.at(block);
        EXPECT_EQ(back.fileName, saved.fileName);
        EXPECT_EQ(back.size, saved.size);
        // Stops the test on a mismatch, because the loop below indexes both lists by the same
        // position.
        ASSERT_EQ(back.points.size(), saved.points.size());
        for (std::size_t i = 0; i < saved.points.size(); ++i) {
            const ResumePoint& a = saved.points[i];
            const ResumePoint& b = back.points[i];
            EXPECT_EQ(b.offset, a.offset);
            EXPECT_EQ(b.bodyEnd, a.bodyEnd);
            EXPECT_EQ(b.openTags, a.openTags);
            EXPECT_EQ(b.paragraph, a.paragraph);
            EXPECT_EQ(b.image, a.image);
            EXPECT_EQ(b.hyperlink, a.hyperlink);
            EXPECT_EQ(b.contentSeen, a.contentSeen);
            EXPECT_EQ(b.html, a.html);
        }
    }
}

TEST_F(ResumePointCacheTest, PointsOfAnotherBookFileOrDamagedOnesAreNone)
{
    const struct Case {
        const char* name;
        std::function<void()> change;
    } cases[] = {
        {"no file", [this] { std::remove(filePath.c_str()); }},
        {"book rewritten", [this] { writeFile(bookPath, "another book, longer"); }},
        {"a byte changed",
         [this] {
             std::string bytes = TempDir::read(filePath);
             // Flips one bit without changing the length, so the size alone cannot reveal it.
             bytes[bytes.size() - 5] ^= 0x20;
             writeFile(filePath, bytes);
         }},
        {"cut short",
         [this] {
             const std::string bytes = TempDir::read(filePath);
             writeFile(filePath, bytes.substr(0, bytes.size() - 3));
         }},
    };
    for (const Case& c : cases) {
        // Undoes the rewritten book of an earlier case, so that the refusal comes from this case's
        // change.
        writeFile(bookPath, "the book's bytes");
        ASSERT_TRUE(ResumePointCache(cachePath).save(bookPath, blocks)) << c.name;
        c.change();
        std::map<int, ResumePointCache::Block> read;
        EXPECT_FALSE(ResumePointCache(cachePath).load(bookPath, read)) << c.name;
        EXPECT_TRUE(read.empty()) << c.name;
    }
    // A point the file's own numbers contradict (past its file's end, an
    // open tag after it) is refused with the rest.
    writeFile(bookPath, "the book's bytes");
    // Block 0 has a size of 70000, so offset 80000 lies past its end. In the second point the tag
    // starts at 16000 and, with 600 as its length, ends at 16600, after the point at 16500.
    for (const auto& broken : {point(80000, 3, {}), point(16500, 3, {{16000, 600}})}) {
        std::map<int, ResumePointCache::Block> bad = blocks;
        bad[0].points.push_back(broken);
        // Saving accepts the contradictory point; the refusal comes at load, and it takes the
        // sound points of the other blocks with it.
        ASSERT_TRUE(ResumePointCache(cachePath).save(bookPath, bad));
        std::map<int, ResumePointCache::Block> read;
        EXPECT_FALSE(ResumePointCache(cachePath).load(bookPath, read));
    }
}

} // namespace
