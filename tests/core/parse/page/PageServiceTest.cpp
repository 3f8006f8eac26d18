/*
 * Checks where pages begin, and how much height is left, when text, styles, images, line breaks
 * and reserved heights are fed to a paginator. Page starts name an element within a paragraph, so
 * the paginator's count has to agree with the encoded block data; a lockstep driver sends an
 * encoder the same events and the decoded result is compared. Expected numbers follow from
 * 23-pixel characters and 40-pixel rows, and a test that changes the read area does so before
 * creating the paginator. Passes over several blocks check that the starting block makes no
 * difference.
 */
#include "tests/core/parse/page/PageServiceFixture.h"

#include "core/foundation/block/TextModel.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/TempDir.h"

#include <functional>

namespace {

std::string repeat(const std::string& text, int count)
{
    std::string repeated;
    // Room is reserved once, since one test repeats a three-byte character 150000 times. A
    // negative count would become a huge size in the cast.
    repeated.reserve(text.size() * static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        repeated += text;
    }
    return repeated;
}

using PageServiceTest = PageServiceFixture;

// ---- rows and pages ----

TEST_F(PageServiceTest, TwentyRowsFillPageZeroAndTheTwentyFirstStartsPageOne)
{
    make();
    startBlock(0);
    paragraph(0);
    // ten Chinese characters of 23 pixels fill a row of 230
    service->addData(repeat("中", 210));
    // The paragraph's start and style are elements 0 and 1, so the first character is 2. Twenty
    // rows of ten take elements 2 to 201, and the 201st character, element 202, opens page 1.
    EXPECT_EQ("0:(0,0,0) 1:(0,0,202) n=2", pages(0));
    EXPECT_EQ(1, service->getPageIndex());
}

TEST_F(PageServiceTest, ParagraphFirstRowsCountWhenTheirStyleIsApplied)
{
    make();
    startBlock(0);
    for (int p = 0; p < 21; ++p) {
        paragraph(p);
        // Each paragraph takes a 40-pixel row however short its text, so twenty of them use up the
        // 800.
        service->addData("中");
        service->endParagraph();
    }
    // the 21st paragraph's style finds 0 left and starts page 1 at that style
    EXPECT_EQ("0:(0,0,0) 1:(0,20,1) n=2", pages(0));
}

TEST_F(PageServiceTest, TwoPageBreaksGiveThreePagesAndACountOfThree)
{
    make();
    startBlock(4);
    paragraph(0);
    service->addData(repeat("中", 410));
    EXPECT_EQ("0:(4,0,0) 1:(4,0,202) 2:(4,0,402) n=3", pages(4));
}

TEST_F(PageServiceTest, EveryBlockStartsAtPageZero)
{
    make();
    startBlock(3);
    EXPECT_EQ("0:(3,0,0) n=1", pages(3)) << "an empty block has one page";
    paragraph(0);
    service->addData(repeat("中", 250));
    // Block 3 is left in the middle of a paragraph that never ended. Its map has to keep both
    // pages while block 5 begins with a full page and page number 0.
    startBlock(5);
    EXPECT_EQ(0, service->getPageIndex());
    EXPECT_EQ(800, service->getCurrentOverplusHeight());
    EXPECT_EQ("0:(5,0,0) n=1", pages(5));
    EXPECT_EQ("0:(3,0,0) 1:(3,0,202) n=2", pages(3));
}

TEST_F(PageServiceTest, StartsAreReadBackAsPositions)
{
    make();
    EXPECT_EQ(nullptr, service->getPosition());
    startBlock(2);
    paragraph(3);
    service->addData(repeat("中", 205));
    ASSERT_NE(nullptr, service->getPosition());
    // getPosition gives the start of the current page, while getCurrentPosition gives the place
    // reached: 2 + 205 characters = 207.
    EXPECT_EQ(Position::makeStaticNumber(2, 3, 202), service->getPosition()->getCurrentNumber());
    EXPECT_EQ(Position::makeStaticNumber(2, 3, 207), service->getCurrentPosition().getCurrentNumber());
    Position now(9, 9, 9);
    service->getNowPosition(&now);
    EXPECT_EQ(Position::makeStaticNumber(2, 3, 207), now.getCurrentNumber());
    // A null target has to be accepted; the call leaves nothing to compare, so reaching the end of
    // the test is the check.
    service->getNowPosition(nullptr);
}

TEST_F(PageServiceTest, NullPageMapRecordsNothing)
{
    make();
    service->startBlock(0, nullptr, tableLock);
    paragraph(0);
    service->addData(repeat("中", 410));
    // Pages are counted even without a map: 410 characters take 41 rows, and the 41st is on page
    // 2.
    EXPECT_EQ(2, service->getPageIndex());
    EXPECT_EQ(nullptr, service->getPosition());
}

// ---- element counting ----

TEST_F(PageServiceTest, ElementsCountAsTheBlockDataHoldsThem)
{
    make();
    startBlock(1);
    const ReaderImageSizeHY image(30, 30);
    // The steps run in order on one paginator, so an expected index includes the earlier steps of
    // the same paragraph. Starting a paragraph sets the index back to 0.
    struct Step {
        const char* what;
        std::function<void()> run;
        int elementIndex;
    };
    const Step steps[] = {
        {"paragraph start", [&] { service->startParagraph(0, Paragraph); }, 0},
        {"its kind begins", [&] { service->startTextType(Paragraph); }, 1},
        {"paragraph style", [&] { service->addParagraphStyle(nullptr); }, 2},
        {"each character", [&] { service->addData("ab中"); }, 5},
        {"CR and LF each", [&] { service->addData("a\r\nb"); }, 9},
        {"four-byte character, two units", [&] { service->addData("😀"); }, 11},
        {"run start", [&] { service->startTextType(25); }, 12},
        {"run style", [&] { service->addStyle(nullptr); }, 13},
        {"run end counts nothing", [&] { service->endTextType(); }, 13},
        {"line break run and its style",
         [&] {
             service->startTextType(8);
             service->addStyle(nullptr);
             service->endTextType();
         },
         15},
        {"image style and an image in a row",
         [&] {
             // Run start, style and image add one each to the 15 reached before.
             service->startTextType(25);
             service->addStyle(nullptr);
             service->addImage(&image);
         },
         18},
        {"image paragraph", [&] { paragraph(1, nullptr, 10); }, 2},
        {"image style", [&] { service->addStyle(nullptr); }, 3},
        {"a queued image counts where the block data holds it", [&] { service->addImage(&image); }, 4},
        {"two queued images, both placed by the text",
         [&] {
             // One image is still waiting from the step before and was counted then, so this step
             // adds only its own image and the letter: 4 + 1 + 1 = 6.
             service->addImage(&image);
             service->addData("a");
         },
         6},
        {"queued image placed at the paragraph end",
         [&] {
             paragraph(2, nullptr, 10);
             service->addImage(&image);
             service->endParagraph();
         },
         3},
        {"table row counts nothing",
         [&] {
             // Nothing inside a paragraph of kind 82 is counted, so the index stays at the 0 set
             // by its start.
             paragraph(3, nullptr, 82);
             service->startTextType(83);
             service->addStyle(nullptr);
             service->addData("cell");
             service->addImage(&image);
             service->endTextType();
             service->endParagraph();
         },
         0},
    };
    for (const Step& step : steps) {
        step.run();
        EXPECT_EQ(step.elementIndex, service->getElementIndex()) << step.what;
    }
}

// Drives an encoder and the paginator with the same events, as the book
// reader does, so page starts can be checked against the decoded block data.
class Lockstep {
public:
    // Holds references only, so the paginator and the encoder must outlive it.
    Lockstep(PageService& pages, TextModel& model) : pages(pages), model(model) {}

    void paragraph(int index, TextType kind)
    {
        // The start and the style are one element each on both sides. Leaving out a call on one
        // side would shift every later element of the paragraph.
        model.beginParagraph(index);
        pages.startParagraph(index, kind);
        model.beginTextType(static_cast<unsigned char>(kind));
        pages.startTextType(kind);
        model.addTextStyle(&empty);
        pages.addParagraphStyle(&empty);
    }
    void run(TextType kind)
    {
        model.beginTextType(static_cast<unsigned char>(kind));
        pages.startTextType(kind);
        // A style takes an element even when it sets nothing, so an empty one is still sent to
        // both.
        model.addTextStyle(&empty);
        pages.addStyle(&empty);
    }
    void endRun(TextType kind)
    {
        // The end of a run takes no element on either side: elementsByParagraph skips it and the
        // paginator's index stays as it was.
        model.endTextTypeOver(static_cast<unsigned char>(kind));
        pages.endTextType();
    }
    void text(const std::string& text)
    {
        pages.addData(text);
        model.addText({text});
    }
    // An image as the image tag writes it: its style, then the image.
    void image(int number, ReaderImageSizeHY size, const TextStyle* style = nullptr)
    {
        // The style goes first on both sides, so an image's element number is one higher than its
        // style's.
        model.addTextStyle(style != nullptr ? style : &empty);
        pages.addStyle(style != nullptr ? style : &empty);
        model.addImage(number, "book.epub:a.png", false);
        pages.addImage(&size);
    }
    // The paginator needs this call to place waiting images and to give back an empty row. Nothing
    // is sent to the encoder, which moves on with the next beginParagraph.
    void endParagraph() { pages.endParagraph(); }

private:
    PageService& pages;
    TextModel& model;
    TextStyle empty;
};

// Every paragraph's elements in block-data order, named by their entry ("begin",
// "style", "image") or character, as the reading engine counts them.
std::map<int, std::vector<std::string>> elementsByParagraph(const std::vector<std::string>& events)
{
    std::map<int, std::vector<std::string>> elements;
    int paragraphIndex = -1;
    for (const std::string& event : events) {
        // Entries belong to the paragraph event last seen before them. The number follows the ten
        // characters of the prefix.
        if (event.rfind("paragraph ", 0) == 0) {
            paragraphIndex = std::stoi(event.substr(10));
        } else if (event.rfind("text \"", 0) == 0) {
            // The prefix is six characters and a closing quote ends the event. For text "ab", nine
            // characters in all, this takes 9 - 7 = 2 characters from position 6.
            const std::string text = event.substr(6, event.size() - 7);
            for (std::size_t at = 0; at < text.size();) {
                // The result is the size of one character in bytes, three for 中, so an entry holds
                // a whole character and the loop moves on by its size.
                const int size = UnicodeUtil::length(text.data() + at, static_cast<int>(text.size() - at), 1);
                elements[paragraphIndex].push_back(text.substr(at, static_cast<std::size_t>(size)));
                at += static_cast<std::size_t>(size);
            }
        } else if (event.rfind("begin ", 0) == 0 || event.rfind("style ", 0) == 0 || event.rfind("image ", 0) == 0) {
            // Keeps only the first word, so entries are compared by kind and not by their details.
            // Events of other kinds are not elements and are dropped.
            elements[paragraphIndex].push_back(event.substr(0, event.find(' ')));
        }
    }
    return elements;
}

// An encoder for block 0 next to the paginator, for lockstep tests.
class EncodedBlock {
public:
    EncodedBlock() : model(&addresses, &lengths, &paragraphTable, dir.file("a_book.cache")) { model.beginBlock(0); }

    std::map<int, std::vector<std::string>> elements()
    {
        // Flushing comes first, because the data is read back from the file with the address and
        // length found in the tables.
        EXPECT_TRUE(model.flush());
        return elementsByParagraph(BlockDataDecoder::decode(
            BlockDataDecoder::readBlock(dir.file("a_book.cache"), addresses[0], lengths[0]), paragraphTable[0]));
    }

    // The model is given a file in this directory and pointers to the tables, so they are declared
    // before it and outlive it.
    TempDir dir;
    TextModel::BlockTable addresses{{0, -1}};
    TextModel::BlockTable lengths{{0, -1}};
    TextModel::ParagraphTable paragraphTable{{0, {}}};
    TextModel model;
};

TEST_F(PageServiceTest, PageStartsNameTheFirstElementOfThePageInTheBlockData)
{
    EncodedBlock block;
    config.readWidth = 92;   // four Chinese characters
    config.readHeight = 120; // three rows
    make();
    startBlock(0);
    Lockstep both(*service, block.model);
    both.paragraph(0, Paragraph);
    // Elements 2 to 11 fill two rows of four and half of the third, which 甲乙, elements 14 and 15,
    // completes.
    both.text("一二三四五六七八九十");
    both.run(25);
    both.text("甲乙");
    both.endRun(25);
    both.run(8);  // fed by the row the overflow opened
    both.endRun(8);
    // The break's start and style are elements 16 and 17, so 丙 is 18. It is the first element on
    // page 1, and the break before it adds no empty row there.
    both.text("丙丁戊");
    both.image(0, ReaderImageSizeHY(30, 50));
    both.endParagraph();
    both.paragraph(1, Paragraph);
    both.text("天地\n玄黄");
    both.endParagraph();
    std::map<int, std::vector<std::string>> elements = block.elements();

    // The image stays on page 1, but the first row of paragraph 1 does not fit below it. That row
    // is taken when the style is applied, so page 2 starts at the style, element 1.
    EXPECT_EQ("0:(0,0,0) 1:(0,0,18) 2:(0,1,1) n=3", pages(0));
    const std::vector<std::string> expected = {"begin", "丙", "style"};
    // Advances only for real page starts, so it matches the order of the expected names and passes
    // over the count entry.
    int page = 0;
    for (const auto& [key, start] : pageMaps[0]) {
        if (key == PageService::BlockTotalPageCount) {
            continue;
        }
        const auto& list = elements[start.getParagraphIndex()];
        ASSERT_LT(static_cast<std::size_t>(start.getElementIndex()), list.size());
        EXPECT_EQ(expected[static_cast<std::size_t>(page++)], list[static_cast<std::size_t>(start.getElementIndex())]);
    }
    EXPECT_EQ(static_cast<int>(elements[1].size()), service->getElementIndex());
}

// Images at the start of a row wait until what follows them shows how they are
// placed; meanwhile the block data holds them, and the elements after them,
// where they stand. A page that one of them opens starts at that image (or its
// style, for an image on rows of its own), never at a later element.
TEST_F(PageServiceTest, WaitingImagesOpenTheirPageWhereTheBlockDataHoldsThem)
{
    const ReaderImageSizeHY tall(50, 730);  // does not fit the 720 left after paragraph 1's first row
    const ReaderImageSizeHY small(50, 30);
    // The row grows with the font: 60 + 20 = 80 instead of 40.
    const auto bigFont = style({{TextStyle::FONT_SIZE, px(60)}});
    struct Case {
        const char* what;
        int paragraph0;  // Chinese characters, ten to a row
        std::function<void(Lockstep&)> paragraph1;
        const char* later;    // the pages after page 0
        const char* element;  // the element page 1 starts at
    };
    // Paragraph 1 holds begin 0, style 1, a's style 2, a 3, b's style 4, b 5.
    const Case cases[] = {
        {"two images placed by text, the first too tall", 1,
         [&](Lockstep& both) {
             // Images in line with text move without their style: a's style, element 2, stays on
             // page 0 and page 1 starts at a, element 3.
             both.image(0, tall);
             both.image(1, small);
             both.text("x");
         },
         "1:(0,1,3) n=2", "image"},
        {"two images placed by a run start, the first too tall", 1,
         [&](Lockstep& both) {
             // The run start already settles that the images stand in line, before any text
             // arrives, and the result is the same.
             both.image(0, tall);
             both.image(1, small);
             both.run(25);
             both.text("x");
             both.endRun(25);
         },
         "1:(0,1,3) n=2", "image"},
        {"two images on rows of their own at the paragraph end, the first too tall", 1,
         [&](Lockstep& both) {
             // With nothing after them the images go on rows of their own when the paragraph ends.
             // There the style moves along with its image, so page 1 starts at 2 and not at 3.
             both.image(0, tall);
             both.image(1, small);
         },
         "1:(0,1,2) n=2", "style"},
        {"two images placed by text, the second too tall", 1,
         [&](Lockstep& both) {
             // Here a keeps its place on page 0 and only b moves, so page 1 starts at element 5.
             both.image(0, small);
             both.image(1, ReaderImageSizeHY(50, 680));
             both.text("x");
         },
         "1:(0,1,5) n=2", "image"},
        // 40 left: b's 60-pixel font moves the row, with a waiting on it, to
        // page 1. a then fits no better on any page: page 1 is not broken again.
        {"the second image's larger font breaks the page while the first waits", 180,
         [&](Lockstep& both) {
             // Paragraph 0 fills 18 rows, 720 pixels, and the first row of paragraph 1 takes 40 of
             // the 80 that remain.
             both.image(0, ReaderImageSizeHY(50, 710));
             both.image(1, small, bigFont.get());
             both.text("x");
         },
         "1:(0,1,3) 2:(0,1,5) n=3", "image"},
        {"the same, both images on rows of their own", 180,
         [&](Lockstep& both) {
             // The font change breaks the page while a is still waiting, so page 1 starts at a
             // itself, element 3. Then b goes on a row of its own and page 2 starts at its style,
             // element 4.
             both.image(0, tall);
             both.image(1, small, bigFont.get());
         },
         "1:(0,1,3) 2:(0,1,4) n=3", "image"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Every case uses block 0, so the pages of the case before are dropped first.
        pageMaps.clear();
        EncodedBlock block;
        make();
        startBlock(0);
        Lockstep both(*service, block.model);
        both.paragraph(0, Paragraph);
        both.text(repeat("中", test.paragraph0));
        both.endParagraph();
        both.paragraph(1, Paragraph);
        test.paragraph1(both);
        both.endParagraph();
        std::map<int, std::vector<std::string>> elements = block.elements();

        EXPECT_EQ(std::string("0:(0,0,0) ") + test.later, pages(0));
        // Using at makes a missing page 1 an error here, where operator[] would add a default
        // entry and compare with that.
        const Position& start = pageMaps[0].at(1);
        ASSERT_LT(static_cast<std::size_t>(start.getElementIndex()), elements[1].size());
        EXPECT_EQ(test.element, elements[1][static_cast<std::size_t>(start.getElementIndex())]);
        EXPECT_EQ(static_cast<int>(elements[1].size()), service->getElementIndex())
            << "the paginator counts every element of the paragraph";
    }
}

// ---- paragraphs, runs and styles ----

TEST_F(PageServiceTest, EmptyParagraphsTakeNoHeightButTheirMarginsCount)
{
    make();
    startBlock(1);
    auto margins = style({{TextStyle::MARGIN_TOP, px(10)}, {TextStyle::MARGIN_BOTTOM, px(10)}});
    paragraph(0, margins.get());
    service->endParagraph();
    paragraph(1);
    service->addData("中");
    // Paragraph 0 reserves a row when its style is applied and gives it back at its end, so only
    // its two margins and paragraph 1's row are taken off, which leaves 740.
    EXPECT_EQ(800 - 10 - 10 - 40, service->getCurrentOverplusHeight());
}

TEST_F(PageServiceTest, TextIndentIsAlwaysTwoCharactersWide)
{
    config.readHeight = 40;  // one row per page: row starts are recorded
    const std::pair<std::unique_ptr<TextStyle>, const char*> cases[] = {
        {style({{TextStyle::TEXT_INDENT, em(0.5)}}), "0:(1,0,0) 1:(1,0,10) n=2"},
        {style({{TextStyle::TEXT_INDENT, em(10)}}), "0:(1,0,0) 1:(1,0,10) n=2"},
        {style({{TextStyle::TEXT_INDENT, px(0)}}), "0:(1,0,0) 1:(1,0,12) n=2"},
    };
    for (const auto& [indent, expected] : cases) {
        pageMaps.clear();
        make();
        startBlock(1);
        paragraph(0, indent.get());
        // With an indent the first row holds eight characters, elements 2 to 9, and page 1 starts
        // at 10, for 0.5 em as for 10 em. An indent of 0 leaves room for ten, and page 1 starts at
        // 12.
        service->addData(repeat("中", 18));
        EXPECT_EQ(expected, pages(1));
    }
}

TEST_F(PageServiceTest, LineHeightAndMarginsShapeTheRows)
{
    make();
    startBlock(1);
    auto tall = style({{TextStyle::LINE_HEIGHT, em(1.5)}, {TextStyle::MARGIN_TOP, em(1)}});
    paragraph(0, tall.get());
    // margin 20, row 20 + line space 20 + 2 x (30 - 20) / 2
    EXPECT_EQ(800 - 20 - 50, service->getCurrentOverplusHeight());
    // A negative pixel length comes back unchanged, a null style gives 0 here, and 1.5 em at font
    // 20 gives 30.
    EXPECT_EQ(-100, service->toPixel(style({{TextStyle::WIDTH, px(-100)}}).get(), TextStyle::WIDTH, 0));
    EXPECT_EQ(0, service->toPixel(nullptr, TextStyle::WIDTH, 0));
    EXPECT_EQ(30, service->toPixel(tall.get(), TextStyle::LINE_HEIGHT, 0));
}

TEST_F(PageServiceTest, ALargerRunFontGrowsTheRowUntilTheRunEnds)
{
    make();
    startBlock(1);
    paragraph(0);
    auto large = style({{TextStyle::FONT_SIZE, px(30)}});
    service->startTextType(25);
    service->addStyle(large.get());
    // The paragraph's first row left 800 - 40 = 760. A 30-pixel font makes that row 30 + 20 = 50,
    // so 10 more is taken off.
    EXPECT_EQ(760 - 10, service->getCurrentOverplusHeight());
    service->endTextType();
    EXPECT_FALSE(service->testPage());
    service->addData(repeat("中", 11));  // back at font 20: ten to the row
    // The eleventh character opens a second row, which costs 40 and not 50 because the larger font
    // ended with its run.
    EXPECT_EQ(750 - 40, service->getCurrentOverplusHeight());
}

TEST_F(PageServiceTest, HostileLengthsCannotOverflowTheArithmetic)
{
    make();
    startBlock(1);
    // One value of 2e9 fits a 32-bit int, whose largest is 2147483647, but the sum of two does
    // not, and 5000 paragraphs keep adding to it.
    auto huge = style({{TextStyle::MARGIN_TOP, px(-2e9)},
                       {TextStyle::MARGIN_BOTTOM, px(-2e9)},
                       {TextStyle::TEXT_INDENT, px(5)},
                       {TextStyle::FONT_SIZE, px(2e9)},
                       {TextStyle::LINE_HEIGHT, px(2e9)}});
    for (int p = 0; p < 5000; ++p) {
        paragraph(p, huge.get());
        service->startTextType(25);
        service->addStyle(huge.get());
        service->addStyle(nullptr);
        service->endParagraph();
    }
    service->addData("ab");
    // Negative margins hand height back, so the height left is held against the full page of 800.
    EXPECT_LE(service->getCurrentOverplusHeight(), 800);
}

TEST_F(PageServiceTest, ARowTallerThanAPageFillsOnePageOfItsOwn)
{
    make();
    startBlock(1);
    paragraph(0);
    service->addData("中");
    service->endParagraph();
    auto huge = style({{TextStyle::FONT_SIZE, px(1000)}});
    paragraph(1, huge.get());  // its first row opens page 1, once
    EXPECT_EQ("0:(1,0,0) 1:(1,1,1) n=2", pages(1));
    service->addData("一一一");  // one character a row, a row a page
    service->endParagraph();
    // The characters are elements 2 to 4. The first stays on the row that opened page 1, and the
    // others open pages 2 and 3. Page 4 starts at 5, one past the last element, until paragraph 2
    // takes it over.
    EXPECT_EQ("0:(1,0,0) 1:(1,1,1) 2:(1,1,3) 3:(1,1,4) 4:(1,1,5) n=5", pages(1)) << "the last row filled page 3";
    paragraph(2);
    EXPECT_EQ("0:(1,0,0) 1:(1,1,1) 2:(1,1,3) 3:(1,1,4) 4:(1,2,0) n=5", pages(1));
}

TEST_F(PageServiceTest, ALineBreakFeedsALineUnlessOverflowEndedTheRowRightBeforeIt)
{
    // A break is a run of kind 8 without text; its start and style still take two elements.
    const auto lineBreak = [this] {
        service->startTextType(8);
        service->addStyle(nullptr);
        service->endTextType();
    };
    const struct {
        const char* text;
        int left;  // after the first line break
        const char* why;
    } cases[] = {
        {"一二。", 720, "the mark stays on the full row, the break follows the row's end at once"},
        {"一二三", 720 - 25, "三 begins the next row, and the break ends that row"},
    };
    // Two characters of 23 fill the row exactly.
    config.readWidth = 46;
    for (const auto& c : cases) {
        make();
        startBlock(1);
        paragraph(0);
        service->addData(c.text);  // the row overflows and opens row 2
        // Both texts use two rows, 800 - 80. A 。 may not begin a row, so it stays on the full one,
        // but the next row is opened all the same.
        EXPECT_EQ(720, service->getCurrentOverplusHeight()) << c.why;
        lineBreak();
        // Right after the overflow the break costs nothing, because the row it would open is
        // already there. After 三 it costs 25.
        EXPECT_EQ(c.left, service->getCurrentOverplusHeight()) << c.why;
        service->addData("四");
        lineBreak();
        EXPECT_EQ(c.left - 25, service->getCurrentOverplusHeight()) << c.why << ": a later break always feeds";
    }

    // An overflow in one paragraph does not swallow a break of the next.
    make();
    startBlock(1);
    paragraph(0);
    service->addData("一二三");
    service->endParagraph();
    paragraph(1);
    service->addData("四");
    // Paragraph 0 used two rows and paragraph 1 one, so 800 - 120 remains. If the overflow were
    // remembered past the end of its paragraph, the break below would cost nothing.
    EXPECT_EQ(680, service->getCurrentOverplusHeight());
    lineBreak();
    EXPECT_EQ(680 - 25, service->getCurrentOverplusHeight());

    // A page the overflow opened begins past the break it passes over, where
    // the engine's next line begins.
    config.readHeight = 40;
    make();
    startBlock(1);
    paragraph(0);
    service->addData("一二。");
    // The 。 is element 4, so the row opened after it begins at 5. The break's run start then takes
    // that number, and the page start moves on to 6.
    EXPECT_EQ("0:(1,0,0) 1:(1,0,5) n=2", pages(1));
    lineBreak();
    EXPECT_EQ("0:(1,0,0) 1:(1,0,6) n=2", pages(1)) << "at the break's style, after its run start";
}

TEST_F(PageServiceTest, ARowAfterALineBreakHasTheInsetsOfEveryRow)
{
    // 100 pixels less 20 of one inset: four Chinese characters (92) need two rows.
    config.readWidth = 100;
    for (TextStyle::Style inset :
         {TextStyle::MARGIN_LEFT, TextStyle::MARGIN_RIGHT, TextStyle::PADDING_LEFT, TextStyle::PADDING_RIGHT}) {
        make();
        startBlock(1);
        auto insetStyle = style({{inset, px(20)}});
        paragraph(0, insetStyle.get());
        service->addData("一");
        service->startTextType(8);
        service->addStyle(nullptr);
        service->endTextType();
        const int afterBreak = service->getCurrentOverplusHeight();
        service->addData("二三四五");
        // The inset leaves 80 pixels, enough for 二三四, and 五 needs another row. If the inset were
        // lost after the break, all four would fit in the 100 pixels and nothing more would be
        // taken off.
        EXPECT_EQ(afterBreak - 40, service->getCurrentOverplusHeight()) << "inset " << inset;
    }
}

TEST_F(PageServiceTest, ARowOpenedAtTheEndOfAParagraphIsGivenBackBeforeWhatFollows)
{
    config.readWidth = 92;
    make();
    startBlock(1);
    auto bottom = style({{TextStyle::MARGIN_BOTTOM, px(10)}});
    paragraph(0, bottom.get());
    service->addData("一二三四。");  // 。 stays on the full row, a new row opens
    EXPECT_EQ(720, service->getCurrentOverplusHeight());
    service->endParagraph();
    // The opened row comes back, 720 + 40 = 760; then the margin of 10 and the new height of 100
    // go off.
    EXPECT_EQ(650, service->addHeight(100, nullptr)) << "the empty row is given back, the margin kept";

    config.readHeight = 40;
    make();
    startBlock(1);
    paragraph(0);
    service->addData("一二三四。");  // the opened row starts page 1
    // Giving the row back empties page 1 but does not remove it. Its start stays at 7, one past
    // the last of the elements 0 to 6.
    service->endParagraph();
    EXPECT_EQ(40, service->getCurrentOverplusHeight()) << "page 1 holds nothing yet";
    EXPECT_EQ("0:(1,0,0) 1:(1,0,7) n=2", pages(1));
}

TEST_F(PageServiceTest, APageBeginningAfterAParagraphsLastElementStartsAtTheNextParagraph)
{
    config.readWidth = 92;
    config.readHeight = 40;
    make();
    startBlock(1);
    paragraph(0);
    service->addData("一二三四。");  // the row opened after the text starts page 1
    service->endParagraph();
    EXPECT_EQ("0:(1,0,0) 1:(1,0,7) n=2", pages(1)) << "paragraph 0 has 7 elements";
    paragraph(1);
    // Page 1 is still empty, so the start of paragraph 1 replaces a start that named no element.
    EXPECT_EQ("0:(1,0,0) 1:(1,1,0) n=2", pages(1));
    service->addData("天");
    service->endParagraph();
    // The last page holds 天, so endBlock removes nothing and returns false.
    EXPECT_FALSE(service->endBlock());
    EXPECT_EQ("0:(1,0,0) 1:(1,1,0) n=2", pages(1));

    // A full-page image ends its paragraph; the table's rows follow. The page
    // holds nothing before the image, so the image stays on it.
    config.readHeight = 800;
    make();
    startBlock(2);
    paragraph(0, nullptr, 10);
    service->addStyle(nullptr);
    const ReaderImageSizeHY image(100, 800);
    // The image is element 3, after its style at 2, and fills all 800 pixels. The next page is
    // therefore recorded at 4, past the end of the paragraph.
    service->addImage(&image);
    service->endParagraph();
    EXPECT_EQ("0:(2,0,0) 1:(2,0,4) n=2", pages(2));
    paragraph(1, nullptr, 80);
    service->endParagraph();
    EXPECT_EQ("0:(2,0,0) 1:(2,1,0) n=2", pages(2)) << "the table's own paragraph opens the page";
}

TEST_F(PageServiceTest, ARowStaysOnThePageItsHeightStarted)
{
    make();
    startBlock(1);
    paragraph(0, nullptr, 80);
    service->endParagraph();
    paragraph(1, nullptr, 82);
    service->addHeight(500, nullptr);
    service->endParagraph();
    paragraph(2, nullptr, 82);
    service->addHeight(500, nullptr);  // does not fit: page 1 starts at this row
    service->endParagraph();
    paragraph(3, nullptr, 82);
    // Row 2 needs 500 and only 300 was left, so it opened page 1. The start of row 3 leaves that
    // record alone, because the page already holds a row.
    EXPECT_EQ("0:(1,0,0) 1:(1,2,0) n=2", pages(1));
    service->addHeight(200, nullptr);
    service->endParagraph();
    // Page 1 has 800 - 500 - 200 = 100 left. A height equal to what is left also breaks the page,
    // so the gap goes on page 2 and leaves 700.
    EXPECT_EQ(700, service->addHeight(100, nullptr)) << "the gap after the table breaks the page";
    EXPECT_EQ("0:(1,0,0) 1:(1,2,0) 2:(1,3,0) n=3", pages(1)) << "recorded after the last row had ended";
    paragraph(4);
    // Page 2 holds only the gap, so its start moves on from the ended row to paragraph 4.
    EXPECT_EQ("0:(1,0,0) 1:(1,2,0) 2:(1,4,0) n=3", pages(1));
}

TEST_F(PageServiceTest, AnEmptyLastPageLeavesTheBlock)
{
    const ReaderImageSizeHY image(100, 800);
    // A block ending with a full-page image, with text that fills a page
    // exactly in a paragraph never ended, and with the gap after a table.
    const std::vector<std::pair<std::function<void()>, std::string>> endings = {
        {[&] {
             paragraph(0, nullptr, 10);
             service->addStyle(nullptr);
             service->addImage(&image);
             service->endParagraph();
         },
         "0:(1,0,0) n=1"},
        {[&] {
             paragraph(0);
             // Twenty full rows, the last keeping its "。": the row after them starts page 1.
             service->addData(repeat("中", 200) + "。");
         },
         "0:(1,0,0) n=1"},
        {[&] {
             paragraph(0, nullptr, 82);
             service->addHeight(790, nullptr);
             service->endParagraph();
             // Only 10 is left, so the gap opens page 1. A page that holds nothing but a gap still
             // counts as empty.
             service->addHeight(20, nullptr);
         },
         "0:(1,0,0) n=1"},
    };
    for (const auto& [ending, expected] : endings) {
        pageMaps.clear();
        make();
        startBlock(1);
        ending();
        // Read before endBlock lowers the count. With two pages the expected index is 0: one less
        // for the page removed and one less because page numbers begin at 0.
        const int pagesBefore = pageMaps[1][PageService::BlockTotalPageCount].getBlockIndex();
        EXPECT_TRUE(service->endBlock()) << expected;
        EXPECT_EQ(expected, pages(1));
        EXPECT_EQ(pagesBefore - 2, service->getPageIndex()) << "the page before is the current one";
    }

    // Page 0 stays, however empty; a last row on a page of its own stays.
    pageMaps.clear();
    make();
    startBlock(1);
    EXPECT_FALSE(service->endBlock());
    EXPECT_EQ("0:(1,0,0) n=1", pages(1));
    paragraph(0, nullptr, 82);
    service->addHeight(790, nullptr);
    service->endParagraph();
    paragraph(1, nullptr, 82);
    // Only 10 is left, so this row opens page 1. The page holds a row and not just a gap, so
    // endBlock keeps it.
    service->addHeight(100, nullptr);
    service->endParagraph();
    EXPECT_FALSE(service->endBlock());
    EXPECT_EQ("0:(1,0,0) 1:(1,1,0) n=2", pages(1));
}

TEST_F(PageServiceTest, ContainerParagraphsArePaginatedOnlyThroughReservedHeights)
{
    make();
    startBlock(1);
    auto margins = style({{TextStyle::MARGIN_TOP, px(100)}});
    const ReaderImageSizeHY image(100, 500);
    for (TextType kind : {60, 61, 80, 82}) {
        paragraph(0, margins.get(), kind);
        EXPECT_TRUE(service->isHandle());
        service->startTextType(83);
        service->addStyle(margins.get());
        // This text would take 50 rows, more than two pages, and the image 500 pixels more. None
        // of it may change the height left, since a container's size comes in only through
        // addHeight.
        service->addData(repeat("中", 500));
        service->addImage(&image);
        service->endTextType();
        service->endParagraph();
        EXPECT_EQ(800, service->getCurrentOverplusHeight());
        EXPECT_EQ(0, service->getElementIndex());
    }
    EXPECT_EQ(500, service->addHeight(300, nullptr));
    EXPECT_EQ(1, service->addHeight(499, nullptr));
    EXPECT_EQ("0:(1,0,0) n=1", pages(1));
    // Only 1 is left, so page 1 opens and the 800 then uses it up without opening another page. No
    // element was counted in between, so both pages start at the same position.
    EXPECT_EQ(0, service->addHeight(800, nullptr)) << "the whole height left breaks the page first";
    EXPECT_EQ("0:(1,0,0) 1:(1,0,0) n=2", pages(1));
}

// ---- images ----

TEST_F(PageServiceTest, AnImageOpeningTheBookSitsAloneOnItsPage)
{
    const ReaderImageSizeHY image(100, 100);
    make();
    startBlock(0);
    paragraph(0, nullptr, 10);
    service->addStyle(nullptr);
    service->addImage(&image);
    // The page ends at once, before the paragraph does, although the image uses only 100 pixels.
    // The image is element 3, so page 1 starts at 4.
    EXPECT_EQ("0:(0,0,0) 1:(0,0,4) n=2", pages(0)) << "the next page starts after the image";

    make();
    startBlock(1);
    paragraph(0, nullptr, 10);
    service->addStyle(nullptr);
    service->addImage(&image);
    service->endParagraph();
    EXPECT_EQ("0:(1,0,0) n=1", pages(1)) << "only the book's first block";
}

TEST_F(PageServiceTest, BlockImagesTallerThanTheRestStartANewPage)
{
    // 730 is more than the 720 left but less than a page, while 800 fills a page completely.
    for (int height : {730, 800}) {
        pageMaps.clear();
        make();
        startBlock(1);
        paragraph(0);
        service->addData("中");
        service->endParagraph();
        paragraph(1, nullptr, 10);  // 720 left
        service->addStyle(nullptr);
        const ReaderImageSizeHY image(100, height);
        service->addImage(&image);
        service->endParagraph();
        if (height < 800) {
            EXPECT_EQ("0:(1,0,0) 1:(1,1,2) n=2", pages(1)) << "recorded at the image's style";
            EXPECT_EQ(800 - height - 20, service->getCurrentOverplusHeight());
        } else {
            EXPECT_EQ("0:(1,0,0) 1:(1,1,2) 2:(1,1,4) n=3", pages(1)) << "a full-page image gets a page of its own";
        }
        EXPECT_EQ(4, service->getElementIndex());
    }
}

TEST_F(PageServiceTest, AnInlineImageThatDoesNotFitStartsAPageAtItself)
{
    make();
    startBlock(1);
    paragraph(0);
    service->addData("中");
    service->startTextType(25);
    service->addStyle(nullptr);
    const ReaderImageSizeHY image(50, 770);
    service->addImage(&image);
    // The character is element 2, the run start 3 and its style 4. An image 770 high does not fit
    // the 760 left, so page 1 starts at 5 and the style stays on page 0.
    EXPECT_EQ("0:(1,0,0) 1:(1,0,5) n=2", pages(1));
    EXPECT_EQ(6, service->getElementIndex());
}

TEST_F(PageServiceTest, InlineImagesTakeTheRunStyleSizeAndWrap)
{
    config.readWidth = 100;
    make();
    startBlock(1);
    paragraph(0);
    service->addData("中中");  // 54 left on the row
    service->startTextType(25);
    // The style lives only until the end of this statement, so addStyle has to take what it needs
    // during the call.
    service->addStyle(style({{TextStyle::WIDTH, px(60)}, {TextStyle::HEIGHT, px(30)}}).get());
    const ReaderImageSizeHY image(10, 10);
    service->addImage(&image);  // 60 wide: wraps to a row of its height
    EXPECT_EQ(760 - 40 - 50, service->getCurrentOverplusHeight());
    ReaderImageSizeHY direct(10, 10);
    // The size is changed in place: 10 by 10 becomes the run style's 60 by 30.
    service->textImage(direct);
    EXPECT_EQ(60, direct.width);
    EXPECT_EQ(30, direct.height);
}

TEST_F(PageServiceTest, QueuedImagesWiderThanTheRowGoOnRowsOfTheirOwn)
{
    make();
    startBlock(1);
    paragraph(0);
    service->endParagraph();
    paragraph(1, nullptr, 10);
    service->addStyle(nullptr);
    const ReaderImageSizeHY wide(300, 100);
    service->addImage(&wide);
    service->startTextType(25);  // wider than the row: placed as a block image
    // The empty paragraph 0 cost nothing, and paragraph 1's own row left 760. The image takes its
    // height and 20 more.
    EXPECT_EQ(760 - 100 - 20, service->getCurrentOverplusHeight());
    EXPECT_EQ(5, service->getElementIndex());
}

// ---- whole passes ----

class PassTest : public PageServiceFixture {
protected:
    // Three blocks: the first ends with a row ended by overflow, the second
    // opens with an image and then a line break.
    void feedBlock(PageService& pages, int block)
    {
        // Names the paginator because these tests never create the fixture's own, which the
        // shorter overload would dereference.
        startBlock(pages, block);
        const ReaderImageSizeHY image(200, 300);
        const TextType kind = block == 1 ? 10 : Paragraph;
        pages.startParagraph(0, kind);
        pages.startTextType(kind);
        pages.addParagraphStyle(nullptr);
        if (block == 1) {
            pages.addStyle(nullptr);
            pages.addImage(&image);
            pages.endParagraph();
            pages.startParagraph(1, Paragraph);
            pages.startTextType(Paragraph);
            pages.addParagraphStyle(nullptr);
            // This break comes before any text of its paragraph and has to feed a line whatever
            // block 0 left behind.
            pages.startTextType(8);
            pages.addStyle(nullptr);
            pages.endTextType();
        }
        // Eleven characters overflow one row, and 250 need 25 rows, so blocks 1 and 2 also have a
        // page start in the middle of their text.
        pages.addData(repeat("中", block == 0 ? 11 : 250));
        pages.endParagraph();
    }

    // Includes the count entry, so a different number of pages shows up as well as a different
    // start.
    std::string numbers(const BookModel::PageMap& map)
    {
        std::string text;
        for (const auto& [page, start] : map) {
            text += std::to_string(page) + ":" + std::to_string(start.getCurrentNumber()) + " ";
        }
        return text;
    }
};

TEST_F(PassTest, PaginationDoesNotDependOnTheBlockAPassStartsFrom)
{
    PageService onePass(&config, &host, Mac, false);
    for (int block = 0; block < 3; ++block) {
        feedBlock(onePass, block);
    }
    // A copy, because the passes below write to the same pageMaps.
    const std::map<int, BookModel::PageMap> single = pageMaps;

    pageMaps.clear();
    PageService forward(&config, &host, Mac, false);
    PageService backward(&config, &host, Mac, false);
    // This paginator never sees block 0, so its block 1 shows whether the result depends on what
    // came before. The two paginators are fed different blocks and so fill different maps.
    feedBlock(forward, 1);
    feedBlock(forward, 2);
    feedBlock(backward, 0);
    for (int block = 0; block < 3; ++block) {
        EXPECT_EQ(numbers(single.at(block)), numbers(pageMaps.at(block))) << "block " << block;
    }
    // The text begins at element 4, after the start and style of the paragraph and of the break,
    // so 104 means that ten full rows of it stand on page 0.
    EXPECT_EQ("0:(1,0,0) 1:(1,1,104) n=2", pages(1)) << "no lone page, and the line break feeds a line";
}

TEST_F(PageServiceTest, ABlockOfMoreThanTenThousandPagesKeepsThemAll)
{
    config.readWidth = 23;
    config.readHeight = 40;  // one character per row, one row per page
    make();
    startBlock(0);
    paragraph(0);
    const int count = 10050;
    service->addData(repeat("中", count));
    const BookModel::PageMap& map = pageMaps[0];
    // One entry for each page and one for the count. A page number equal to the count's key would
    // share its entry and leave the map one short.
    EXPECT_EQ(static_cast<std::size_t>(count + 1), map.size());
    EXPECT_EQ(count, map.at(PageService::BlockTotalPageCount).getBlockIndex());
    // From page 1 on, a page starts at element 2 plus its number, so the last one, 10049, starts
    // at 10051.
    EXPECT_EQ(Position::makeStaticNumber(0, 0, 2 + count - 1), map.at(count - 1).getCurrentNumber());
}

TEST_F(PageServiceTest, PositionsOfAVeryLongParagraphStayInsideIt)
{
    ScopedCapturingLogger capture;
    // A row holds 1000 characters and a page one row, so the text of paragraph 0 fills pages 0 to
    // 149.
    config.readWidth = 23 * 1000;
    config.readHeight = 40;
    make();
    startBlock(0);
    paragraph(0);
    service->addData(repeat("中", 150000));
    // The count would be 150002 by now. The position is held at the highest index it can take, so
    // its number does not run into the next paragraph.
    EXPECT_EQ(Position::makeStaticNumber(0, 0, Position::ParagraphIndexBase - 1),
              service->getCurrentPosition().getCurrentNumber());
    service->endParagraph();
    paragraph(1);
    service->addData(repeat("中", 2000));

    long long previous = -1;
    for (const auto& [page, start] : pageMaps[0]) {
        if (page == PageService::BlockTotalPageCount) {
            continue;
        }
        EXPECT_LT(start.getElementIndex(), Position::ParagraphIndexBase);
        // Equal neighbours are allowed, because pages that begin past the limit share one start.
        EXPECT_LE(previous, start.getCurrentNumber()) << "page " << page;
        previous = start.getCurrentNumber();
    }
    // Page 100 would start at element 100002 and is held at the limit. Page 150 is opened by
    // paragraph 1's first row, at its style.
    EXPECT_EQ(Position::makeStaticNumber(0, 0, Position::ParagraphIndexBase - 1), pageMaps[0].at(100).getCurrentNumber());
    EXPECT_EQ(Position::makeStaticNumber(0, 1, 1), pageMaps[0].at(150).getCurrentNumber());
    // Logged once for the paragraph, not once for each element past the limit.
    EXPECT_EQ(1u, capture.log().count("paragraph too long for a position"));
}

// ---- section ends, page styles and diagnostics ----

TEST_F(PageServiceTest, SectionEndsAndPageStyles)
{
    make();
    startBlock(1);
    service->addHeight(100, nullptr);
    service->insertEndOfSectionParagraph();
    // Reserved height alone does not fill a page: the 100 is given back and no page 1 opens.
    EXPECT_EQ(800, service->getCurrentOverplusHeight()) << "an empty page starts over";
    EXPECT_EQ("0:(1,0,0) n=1", pages(1));

    TextStyle background;
    background.backgroundImage = "bg.png";
    service->addPageStyle(&background);
    service->addHeight(100, nullptr);
    service->insertEndOfSectionParagraph();
    // With a background on the page the section end no longer resets it, so the reserved 100 stays
    // taken.
    EXPECT_EQ(700, service->getCurrentOverplusHeight());

    service->insertPseudoEndOfSectionParagraph();
    // The pseudo end does open a page. No paragraph has been fed yet, so page 1 starts at the same
    // position as page 0.
    EXPECT_EQ("0:(1,0,0) 1:(1,0,0) n=2", pages(1));
}

TEST_F(PageServiceTest, TracedParagraphsAreLogged)
{
    ScopedCapturingLogger capture;
    // Traces paragraphs 1 and 2 of block 2 only, so paragraph 0 below must leave no character
    // lines in the log.
    PageService::debugBlockIndex = 2;
    PageService::startParagraphIndex = 1;
    PageService::endParagraphIndex = 2;
    PageService::isShowWordInfo = true;
    // Built directly because make passes false as the last argument.
    service = std::make_unique<PageService>(&config, &host, Mac, true);
    EXPECT_EQ(1u, capture.log().count("readHeight : "));
    startBlock(2);
    paragraph(0);
    service->addData("ab");
    EXPECT_FALSE(service->isDebug());
    paragraph(1);
    EXPECT_TRUE(service->isDebug());
    EXPECT_TRUE(service->isDebugPagraph());
    EXPECT_FALSE(service->isPrintElementContentDebug());
    service->addData("cd");
    EXPECT_EQ(0u, capture.log().count("char a "));
    // An ASCII character is half the font size, 20 / 2 = 10, so the logged width leaves out the
    // word space of 3.
    EXPECT_EQ(1u, capture.log().count("char c width 10"));
    EXPECT_EQ(1, service->getParagraphIndex());
}

} // namespace
