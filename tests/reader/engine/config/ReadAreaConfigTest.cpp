/*
 * Checks the layout record that ConfigCoreService derives from page mode, text size, line spacing
 * and area size, and the two lists of line-end characters it builds. Each test makes its own
 * service over a local thread pool, drives it through the setters and reads the result back. A
 * record reflects the settings at the moment of the call, so the setters have to run before the
 * getter. The character lists stay empty until initRowBothEndsChar fills them.
 */
#include "reader/engine/config/ConfigCoreService.h"

#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// The first three fields are the input, the last two the expected result. The table below fills
// them by position, so reordering the fields silently changes what each row means.
struct AreaCase {
    PageIndexService::PageNum mode;
    int width;
    int height;
    int sideMargin;
    int rowWidth;
};

class ReadAreaConfigTest : public ::testing::TestWithParam<AreaCase> {};

TEST_P(ReadAreaConfigTest, FollowsPageModeAndAreaSize) {
    const AreaCase& c = GetParam();
    // Declared before the service that gets its address, so that it is destroyed after it.
    QThreadPool pool;
    ConfigCoreService settings("7", "42", &pool);
    settings.setPageNum(c.mode);
    settings.setTextSize(22);
    settings.setLineSpace(LineSpaceLess);
    settings.setReaderAreaSize(QSize(c.width, c.height));

    const ReadAreaConfig config = settings.getCurrentReadAreaConfig();
    EXPECT_EQ(config.width, c.width);
    EXPECT_EQ(config.height, c.height);
    EXPECT_FLOAT_EQ(config.scale, 1.0f);
    EXPECT_EQ(config.sideMargin, c.sideMargin);
    EXPECT_EQ(config.readWidth, c.rowWidth);
    // The 130 px is twice the 65 expected in hostField10 below: a height of 800 leaves 670 for
    // text.
    EXPECT_EQ(config.readHeight, c.height - 130);
    EXPECT_EQ(config.fontSize, 22);
    EXPECT_EQ(config.hostField7, 20);
    EXPECT_EQ(config.lineSpace, 30);
    EXPECT_EQ(config.hostField10, 65);
    EXPECT_EQ(config.wordSpace, 3);
    // The text never runs past the page, whatever the width.
    EXPECT_LE(config.readWidth, c.width - 2 * config.sideMargin);
}

// In single page mode the margin is half of what exceeds 700 px, rounded down, but at least 20.
// Width 1001 gives 301 / 2 = 150, and the odd pixel goes to the row: 1001 - 300 = 701. At 739 the
// half would be 19, so 20 holds and the row is 699.
INSTANTIATE_TEST_SUITE_P(
    Modes, ReadAreaConfigTest,
    ::testing::Values(
        // Single page: a centred 700 px column.
        AreaCase{PageIndexService::SinglePage, 1000, 800, 150, 700},
        AreaCase{PageIndexService::SinglePage, 1001, 800, 150, 701},
        AreaCase{PageIndexService::SinglePage, 740, 600, 20, 700},
        // Narrower than the column: the margin stays at 20 px and the row shrinks.
        AreaCase{PageIndexService::SinglePage, 739, 600, 20, 699},
        AreaCase{PageIndexService::SinglePage, 700, 600, 20, 660},
        AreaCase{PageIndexService::SinglePage, 600, 500, 20, 560},
        // Double page: a fixed 80 px margin on each side of every page.
        AreaCase{PageIndexService::DoublePage, 1000, 800, 80, 840},
        AreaCase{PageIndexService::DoublePage, 600, 1130, 80, 440}));

TEST(ReadAreaConfigCopyTest, EachCallerKeepsItsOwnRecord) {
    QThreadPool pool;
    ConfigCoreService settings("7", "42", &pool);
    settings.setPageNum(PageIndexService::SinglePage);
    settings.setReaderAreaSize(QSize(1000, 800));
    const ReadAreaConfig first = settings.getCurrentReadAreaConfig();

    settings.setReaderAreaSize(QSize(1200, 900));
    settings.setTextSize(30);
    const ReadAreaConfig second = settings.getCurrentReadAreaConfig();

    EXPECT_EQ(first.width, 1000);
    EXPECT_EQ(first.readWidth, 700);
    // No text size was set before the first record was taken, so 18 is the starting value.
    EXPECT_EQ(first.fontSize, 18);
    EXPECT_EQ(second.width, 1200);
    // (1200 - 700) / 2 = 250.
    EXPECT_EQ(second.sideMargin, 250);
    EXPECT_EQ(second.fontSize, 30);
}

TEST(LineEndCharsTest, HeadAndTailListsKeepTheirOrderAndRepeats) {
    QThreadPool pool;
    ConfigCoreService settings("7", "42", &pool);
    EXPECT_TRUE(settings.getHeadCharList().empty());
    EXPECT_TRUE(settings.getTailCharList().empty());

    settings.initRowBothEndsChar();
    // Vectors compare element by element, so moving an entry or dropping a repeat such as the
    // second "." fails the test.
    const std::vector<std::string> head = {
        "\u3002", ".", ",", "\uFF0C", ")", ";", "\uFF1B", ".", "\u3001", "\u3001", "\uFF09", ")",
        "\u201D", "\"", "\u300B", ";", "\uFF1B", ":", "\uFF1A", "?", "\uFF1F", "!", "\uFF01",
        "\u300D", "\u300F", "\u3011", "\u3009", "\u3015", "\u3017", "\u3019", "\uFF3D", "\uFF5D", "\uFF63"};
    const std::vector<std::string> tail = {"\u201C", "\uFF08", "(",      "\u300A", "\u300C", "\u300E", "\u3010",
                                           "\u3008", "\u3014", "\u3016", "\u3018", "\uFF3B", "\uFF5B", "\uFF62"};
    EXPECT_EQ(settings.getHeadCharList(), head);
    EXPECT_EQ(settings.getTailCharList(), tail);
    // The exact bytes, so a change of source encoding cannot go unnoticed.
    EXPECT_EQ(settings.getHeadCharList()[0], std::string("\xE3\x80\x82"));
    EXPECT_EQ(settings.getTailCharList()[3], std::string("\xE3\x80\x8A"));
    // A character stands in one list only.
    for (const std::string& c : settings.getTailCharList()) {
        EXPECT_EQ(std::count(head.begin(), head.end(), c), 0) << c;
    }

    // A second call (a second open of the book) does not double the lists.
    settings.initRowBothEndsChar();
    EXPECT_EQ(settings.getHeadCharList().size(), head.size());
    EXPECT_EQ(settings.getTailCharList().size(), tail.size());
}

}  // namespace
