/*
 * Converts a GBK book to UTF-8 in the test, runs it through the service, and checks the headings
 * found and that the chapter files parse as XML. A second service over the same fixture then has
 * to report the same titles. Without the book the test is skipped, not failed.
 */
#include "core/parse/txt/FileCode.h"
#include "core/parse/txt/TxtService.h"

#include "tests/core/parse/txt/TxtBookFixture.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TxtCorpusTest, GbkPoemsSplitIntoTheirThirteenVolumes)
{
    const std::string path = Corpus::book("tang300-gbk.txt");
    if (path.empty()) {
        GTEST_SKIP() << "test book not available";
    }
    const std::string gbk = TempDir::read(path);
    ASSERT_FALSE(gbk.empty()) << path;
    EXPECT_EQ(FileCode::checkFileCode(path), "ANSI");

    const std::string utf8 = Corpus::utf8FromGbk(gbk);
    ASSERT_FALSE(utf8.empty()) << "GBK does not convert";
    TxtBookFixture fixture(utf8, "tang300.txt");
    EXPECT_EQ(FileCode::checkFileCode(fixture.book.path), "UTF-8");
    auto service = fixture.service();
    ASSERT_TRUE(service->init()) << fixture.information;

    const char* const volumes[] = {"一", "二", "三", "四", "五", "六", "七",
                                   "八", "九", "十", "十一", "十二", "十三"};
    const std::vector<std::string>& titles = service->getChapterTitles();
    // Thirteen volumes plus the text before the first one, which takes the title 开始 at index 0.
    // Volume i therefore sits at titles[i + 1], and the chapter files run from 1 to 14.
    ASSERT_EQ(titles.size(), 14u);
    EXPECT_EQ(titles[0], "开始");
    for (int i = 0; i < 13; ++i) {
        // The book's CR LF line ends leave no CR in the title.
        EXPECT_EQ(titles[i + 1], std::string("第") + volumes[i] + "卷");
    }
    // The chapter files are written beside the conversion: wait for them before reading.
    service->finishConversion();
    for (int n = 1; n <= 14; ++n) {
        std::string error;
        EXPECT_TRUE(isWellFormedXml(fixture.chapter(n), error)) << "chapter " << n << ": " << error;
    }

    auto second = fixture.service();
    ASSERT_TRUE(second->init()) << fixture.information;
    EXPECT_EQ(second->getChapterTitles(), titles);
}

} // namespace
