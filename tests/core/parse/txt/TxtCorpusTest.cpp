#include "tests/support/Corpus.h"
#include "core/parse/txt/FileCode.h"
#include "core/parse/txt/TxtService.h"

#include "tests/core/parse/txt/TxtBookFixture.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <stdexcept>
#include <string>

namespace {

// Re-encoding belongs to the library's import; the test does it up front.
std::string gbkToUtf8(const std::string& gbk)
{
    iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        throw std::runtime_error("no GBK converter");
    }
    std::string utf8(gbk.size() * 2, '\0');
    char* in = const_cast<char*>(gbk.data());
    std::size_t inLeft = gbk.size();
    char* out = &utf8[0];
    std::size_t outLeft = utf8.size();
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("GBK conversion failed");
    }
    utf8.resize(utf8.size() - outLeft);
    return utf8;
}

TEST(TxtCorpusTest, GbkPoemsSplitIntoTheirThirteenVolumes)
{
    const std::string path = Corpus::book("tang300-gbk.txt");
    if (path.empty()) {
        GTEST_SKIP() << "test book not available";
    }
    const std::string gbk = TempDir::read(path);
    ASSERT_FALSE(gbk.empty()) << path;
    EXPECT_EQ(FileCode::checkFileCode(path), "ANSI");

    TxtBookFixture fixture(gbkToUtf8(gbk), "tang300.txt");
    EXPECT_EQ(FileCode::checkFileCode(fixture.book.path), "UTF-8");
    auto service = fixture.service();
    ASSERT_TRUE(service->init()) << fixture.information;

    const char* const volumes[] = {"一", "二", "三", "四", "五", "六", "七",
                                   "八", "九", "十", "十一", "十二", "十三"};
    const std::vector<std::string>& titles = service->getChapterTitles();
    ASSERT_EQ(titles.size(), 14u);
    EXPECT_EQ(titles[0], "开始");
    for (int i = 0; i < 13; ++i) {
        // The book's CR LF line ends leave the CR in the title.
        EXPECT_EQ(titles[i + 1], std::string("第") + volumes[i] + "卷\r");
    }
    for (int n = 1; n <= 14; ++n) {
        std::string error;
        EXPECT_TRUE(isWellFormedXml(fixture.chapter(n), error)) << "chapter " << n << ": " << error;
    }

    auto second = fixture.service();
    ASSERT_TRUE(second->init()) << fixture.information;
    EXPECT_EQ(second->getChapterTitles(), titles);
}

} // namespace
