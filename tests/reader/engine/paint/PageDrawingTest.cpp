/*
 * Checks page painting by rendering into an in-memory image and comparing pixels, either with a
 * reference image drawn straight through PaintService or at chosen points. A test builds a
 * TextLine in the fixture's page, sets its positions and styles by hand, and passes it to the
 * painter inherited from PaintFixture. Colour and font choices are also read from the pen or from
 * wordColour, without drawing. Theme and settings are fixture members that the tests change in
 * place, so a value set in one loop pass holds until it is set again.
 */
#include "app/foundation/paint/PaintService.h"
#include "core/parse/xhtml/TextHyperlink.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/TableRow.h"
#include "reader/engine/layout/TableUnit.h"
#include "reader/engine/paint/ListMarker.h"
#include "reader/engine/paint/ReadableColours.h"
#include "reader/engine/paint/ShapedWords.h"
#include "reader/engine/style/QTTextStyle.h"
#include "tests/reader/engine/paint/PaintFixture.h"
#include "tests/reader/engine/support/PageFixture.h"
#include "tests/reader/engine/support/PaintCanvas.h"
#include "tests/support/qt/TextShapings.h"

#include <QFontMetrics>
#include <QImage>
#include <QTextLayout>
#include <QPainter>

#include <functional>
#include <string>

namespace {

// A style body of numeric items (key, value), as the block data stores them.
std::string styleBody(std::initializer_list<std::pair<int, int>> items)
{
    std::string body;
    auto unit = [&body](int v) {
        // Each unit takes two bytes, low byte first, so values must fit 16 bits. The item {8, 4}
        // becomes the units 8, 58, 4, 59, which is the bytes 08 00 3A 00 04 00 3B 00.
        body += static_cast<char>(v & 0xFF);
        body += static_cast<char>(v >> 8);
    };
    for (const auto& item : items) {
        unit(item.first);
        unit(58);
        unit(item.second);
        unit(59);
    }
    return body;
}

void setColour(QTTextStyle* style, int key, const char* colour)
{
    // The key goes in as a plain int and is cast here, so the constants below can serve both this
    // helper and styleBody.
    style->initFontStringValue(static_cast<TextStyle::Style>(key), colour);
}

constexpr int TextColourKey = 51;
constexpr int BackgroundKey = 52;
constexpr int TopBorderColourKey = 55;
constexpr int TopBorderStyleKey = 8;

// GoogleTest builds a new fixture object for each test, so lines added to the page in one test do
// not reach the next.
class PageDrawingTest : public PaintFixture {
protected:
    // A line of the word "a" whose area stands at x 100 to 109 on baseline 25.
    ElementArea* wordArea(TextLine*& line)
    {
        // The line is handed back through the reference parameter because some tests style the
        // line as well as its word; the returned area is the line's first.
        line = PageFixture::addLine(page, 0, 0, 2, "a");
        ElementArea* area = line->areas.front();
        area->xStart = 100;
        area->xEnd = 109;
        area->baseline = 25;
        return area;
    }

    static QImage draw(const std::function<void(PaintService*)>& steps)
    {
        // One canvas size is used for the drawn and the expected image, so the two can be compared
        // whole. Pixels that nothing paints stay white, which the tests rely on when they check
        // that something was not drawn.
        return PaintCanvas::paint(QSize(480, 430), steps);
    }

    // The text drawn straight through the painter wrapper.
    static QImage text(const QString& what, int size, const QString& family, const QColor& colour, QPointF at)
    {
        return draw([&](PaintService* p) {
            // The wrapper takes the family and the colour by non-const pointer, so the const
            // arguments are copied into locals first.
            QString f = family;
            p->setTextStyle(size, false, false, false, false, &f);
            QColor c = colour;
            p->setTextColor(&c);
            p->drawString(at, what.toStdString());
        });
    }

    // Whether some pixel is clearly blue (lines are antialiased).
    static bool hasBlue(const QImage& image)
    {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // White has equal blue and red and does not count. A line pixel blended half and
                // half with white has blue 255 and red about 128, a difference of 127, and still
                // counts.
                if (c.blue() - c.red() > 100) return true;
            }
        }
        return false;
    }

    TextPage page;
};

TEST_F(PageDrawingTest, PageNumbersShowTheTotalOnceKnownAtHalfTheFontSizeButAtLeastTen)
{
    // Half of 18 is 9, which is raised to 10, while half of 30 is 15 and is used as it is. A total
    // of 0 means not yet known and leaves the bare number.
    struct Case {
        int fontSize, number, total;
        QString text;
        int pixelSize;
    } cases[] = {
        {18, 5, 120, "5 / 120", 10},
        {18, 5, 0, "5", 10},
        {30, 7, 9, "7 / 9", 15},
    };
    for (const Case& c : cases) {
        settings.setTextSize(c.fontSize);
        const QImage drawn = draw([&](PaintService* p) { painter->drawPageNumber(240, 400, c.number, c.total, p); });
        QFont font;
        font.setFamily(settings.getFontName());
        font.setPixelSize(c.pixelSize);
        // The width is measured in the same family and pixel size as the drawing. A text 50 wide
        // would start at 240 + (240 - 50) / 2 = 335. The baseline moves down by a quarter of the
        // reading size, not of the number's size: 404 for size 18 and 407 for size 30.
        const int width = QFontMetrics(font).horizontalAdvance(c.text);
        // Centred in the page of width 240 that begins at 240.
        const QImage expected = text(c.text, c.pixelSize, settings.getFontName(), QColor("#101010"),
                                     QPointF(240 + (240 - width) / 2, 400 + c.fontSize / 4));
        EXPECT_EQ(drawn, expected) << c.text.toStdString();
        // Comparing with an empty canvas rules out a false match in which both the painter and the
        // reference drew nothing.
        EXPECT_NE(drawn, draw([](PaintService*) {})) << c.text.toStdString();
    }
}

// A marker text ends a gap before the first word, whatever its width: wide
// numbers (10., XXIII., Chinese numerals) do not run into the item's text.
TEST_F(PageDrawingTest, ListMarkersDrawTheirTextLeftOfTheFirstWord)
{
    struct Case {
        int type, number;
        const char* text;
        int gap;
    } cases[] = {
        {ListMarker::Decimal, 3, "3.", 6},  // 18 / 3
        {ListMarker::Decimal, 10, "10.", 6},
        {ListMarker::UpperRoman, 14, "XIV.", 6},
        {ListMarker::LowerAlpha, 28, "ab.", 6},
        {ListMarker::CjkIdeographic, 12, "十二、", 0},
        {ListMarker::UpperRoman, 4000, "4000.", 6},  // beyond the Roman table
    };
    TextLine* line = PageFixture::addLine(page, 0, 0, 2, " ");
    ElementArea* first = line->areas.front();
    first->xStart = 100;
    first->baseline = 25;
    // With its text cleared the word leaves no ink, so the whole image can be compared with a
    // drawing of the marker alone. Its area still counts, because the marker is placed from the
    // area's xStart.
    static_cast<TextWordElement*>(first->element)->text.clear();
    for (const Case& c : cases) {
        line->listStyleType = c.type;
        line->listItemNumber = c.number;
        const QImage drawn = draw([&](PaintService* p) { painter->drawTextLine(&page, line, 1, p); });
        // The marker keeps the painter's family; without a style it takes the
        // theme's text colour at the reading size.
        QFont font;
        font.setPixelSize(18);
        // The marker is placed by its right end: with a gap of 6 it ends at 94 whatever its width,
        // so a text 14 wide starts at 80.
        const int width = QFontMetrics(font).horizontalAdvance(QString::fromUtf8(c.text));
        const QImage expected = text(QString::fromUtf8(c.text), 18, QFont().family(), QColor(theme.textColor),
                                     QPointF(100 - c.gap - width, 25));
        EXPECT_EQ(drawn, expected) << c.text;
        EXPECT_NE(drawn, draw([](PaintService*) {})) << c.text;
    }
    // A disc is a filled circle in the marker's colour, in the 5 x 5 box.
    QTTextStyle red;
    setColour(&red, TextColourKey, "#ff0000");
    static_cast<TextWordElement*>(first->element)->style = &red;
    line->listStyleType = ListMarker::Disc;
    const QImage disc = draw([&](PaintService* p) { painter->drawTextLine(&page, line, 1, p); });
    // The box is centred on the height of the word's area. In an area 21 high it begins (21 - 5) /
    // 2 = 8 below the top, and boxTop + 2 is the middle of its five rows. The probed column, 82,
    // lies 18 left of the word's start at 100.
    const int boxTop = first->yStart + (first->yEnd - first->yStart - 5) / 2;
    EXPECT_EQ(disc.pixelColor(82, boxTop + 2), QColor(Qt::red));
}

// A right-to-left item's marker stands right of where its line starts, also
// when the line begins with a left-to-right word, whose first character
// stands left of the word's others.
TEST_F(PageDrawingTest, ARightToLeftItemsMarkerStandsOnTheRightOfItsLine)
{
    const struct {
        const char* why;
        int firstStart, secondStart;
    } cases[] = {
        {"two characters read right to left, the first at 90..100", 90, 80},
        {"a left-to-right word first, its first character at 80..90", 80, 90},
    };
    // In both cases the two areas together span 80 to 100, so the marker must start at 100 + 6 =
    // 106. In the second case the first area ends at 90, and a marker placed from that area alone
    // would start at 96.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Each case starts from an empty page and builds its line anew, so pointers from the
        // previous pass must not be used after this.
        page.clear();
        TextLine* line = PageFixture::addLine(page, 0, 0, 2, "  ");
        line->areas[0]->xStart = c.firstStart;
        line->areas[0]->xEnd = c.firstStart + 10;
        line->areas[1]->xStart = c.secondStart;
        line->areas[1]->xEnd = c.secondStart + 10;
        for (ElementArea* area : line->areas) {
            area->baseline = 25;
        }
        line->rightToLeft = true;
        line->listItemNumber = 3;
        line->listStyleType = ListMarker::Decimal;
        const QImage drawn = draw([&](PaintService* p) { painter->drawTextLine(&page, line, 1, p); });
        const QImage expected =
            text(QStringLiteral("3."), 18, QFont().family(), QColor(theme.textColor), QPointF(100 + 6, 25));
        EXPECT_EQ(drawn, expected);
        line->listStyleType = ListMarker::Disc;
        const QImage disc = draw([&](PaintService* p) { painter->drawTextLine(&page, line, 1, p); });
        const ElementArea* first = line->areas.front();
        const int boxTop = first->yStart + (first->yEnd - first->yStart - 5) / 2;
        // The disc is looked for on the right of the line's end at 100, and the column where a
        // left-to-right item has its disc must stay white. Testing both sides catches a disc drawn
        // twice as well as one on the wrong side.
        EXPECT_EQ(disc.pixelColor(117, boxTop + 2), QColor(theme.textColor));
        EXPECT_EQ(disc.pixelColor(82, boxTop + 2), QColor(Qt::white));
    }
}

TEST_F(PageDrawingTest, WordColoursFollowMarkingThemeStyleAndLinks)
{
    TextLine* line = PageFixture::addLine(page, 0, 0, 2, "a");
    ElementArea* area = line->areas.front();
    auto* word = static_cast<TextWordElement*>(area->element);
    QTTextStyle green;
    setColour(&green, TextColourKey, "#00aa00");
    green.bold = true;
    green.italic = true;
    green.fontSize = TextStyle::Unit(24, TextStyle::PIXEL);
    TextHyperlink anchor(15, 1, 2);
    TextHyperlink* link = &anchor;

    // The rows run from the strongest rule to the weakest, and each row switches off the rule that
    // won in the row before, so the colour that comes next becomes visible.
    struct Case {
        bool marked, eInk, styled, linked;
        const char* colour;
    } cases[] = {
        {true, true, true, true, "#ee0000"},     // marked wins over everything
        {false, true, true, true, "#101010"},    // e-ink: the theme's text colour
        {false, false, true, true, "#00aa00"},   // the book's colour before the link colour
        {false, false, false, true, "#0000ee"},  // a link
        {false, false, false, false, "#101010"},
    };
    for (const Case& c : cases) {
        area->marked = c.marked;
        theme.isEInk = c.eInk;
        word->style = c.styled ? &green : nullptr;
        word->hyperlink = c.linked ? link : nullptr;
        // The image only gives the painter a device to work on. Its pixels are neither filled nor
        // read, since the checks look at the pen and the font that setTextStyle leaves behind.
        QImage image(10, 10, QImage::Format_ARGB32);
        QPainter qp(&image);
        PaintService p(&qp);
        painter->setTextStyle(area, &p);
        EXPECT_EQ(qp.pen().color(), QColor(c.colour)) << c.colour;
        const QFont font = p.getTextFont();
        // Size, weight and slant follow the word's style even where marking or e-ink overrides its
        // colour. Without a style the size is the reading size, 18.
        EXPECT_EQ(font.pixelSize(), c.styled ? 24 : 18);
        EXPECT_EQ(font.bold(), c.styled);
        EXPECT_EQ(font.italic(), c.styled);
        // Linked words are covered by this check too: a link shows by its colour and is not
        // underlined.
        EXPECT_FALSE(font.underline());
        EXPECT_EQ(font.family(), settings.getFontName());
    }
}

TEST_F(PageDrawingTest, TheNightThemeTakesItsOwnColoursWhereTheBooksFadeIntoItsPage)
{
    theme.isDark = 1;
    theme.backgroundColor = "#524540";
    theme.textColor = "#d5c2ba";
    theme.linkColor = "#8fc3f5";
    TextLine* line = nullptr;
    ElementArea* area = wordArea(line);
    auto* word = static_cast<TextWordElement*>(area->element);
    TextHyperlink anchor(15, 1, 2);
    struct Case {
        const char* book;
        bool link;
        const char* colour;
    } cases[] = {
        {"#333366", false, "#d5c2ba"},  // a heading colour of 1.3:1 on the night page
        {"#ffcc00", false, "#ffcc00"},  // a book colour that stands out stays
        {"#034fcd", true, "#8fc3f5"},   // a link takes the theme's link colour
        {nullptr, true, "#8fc3f5"},
        {nullptr, false, "#d5c2ba"},
    };
    // A word here always has a style; a null book colour leaves that style without a text colour.
    // This differs from the table of the previous test, where an unstyled word has a null style
    // pointer.
    for (const Case& c : cases) {
        QTTextStyle style;
        if (c.book != nullptr) {
            setColour(&style, TextColourKey, c.book);
        }
        word->style = &style;
        word->hyperlink = c.link ? &anchor : nullptr;
        QImage image(10, 10, QImage::Format_ARGB32);
        QPainter qp(&image);
        PaintService p(&qp);
        painter->setTextStyle(area, &p);
        EXPECT_EQ(qp.pen().color(), QColor(c.colour)) << (c.book != nullptr ? c.book : "none");
    }
    // The style objects lived inside the loop, so the word's pointer has to be cleared before the
    // drawing below reads it again.
    word->style = nullptr;
    word->hyperlink = nullptr;

    // By pixel: on the night page a bullet without a colour is drawn in the
    // theme's text colour, and a white book background is not painted.
    QTTextStyle white;
    setColour(&white, BackgroundKey, "#ffffff");
    line->style = &white;
    // The four numbers are left, top, right and bottom, with the last two inside the rectangle.
    // Line backgrounds are drawn from this rectangle, so the point (300, 50) lies within it and
    // well away from the word at 100 to 109.
    line->blockRect = std::make_unique<std::array<int, 4>>(std::array<int, 4>{0, 0, 479, 100});
    line->listStyleType = ListMarker::Disc;
    const QImage night = draw([&](PaintService* p) {
        // This local hides the fixture's page, which is why the calls below say this->page.
        QColor page(theme.backgroundColor);
        p->setFillColor(&page);
        p->fillRectangle(0, 0, 480, 430);
        // Backgrounds go on before the line itself, in a separate call for the whole page. In the
        // other order a painted background would cover the bullet and the word.
        painter->drawTextLineBackground(&this->page, p);
        painter->drawTextLine(&this->page, line, 1, p);
    });
    const int boxTop = area->yStart + (area->yEnd - area->yStart - 5) / 2;
    EXPECT_EQ(night.pixelColor(82, boxTop + 2), QColor(theme.textColor));
    EXPECT_EQ(night.pixelColor(300, 50), QColor(theme.backgroundColor));
}

TEST_F(PageDrawingTest, OnTheLightPagesABooksColourThatFadesIntoWhatItIsDrawnOnGivesWay)
{
    TextLine* line = nullptr;
    ElementArea* area = wordArea(line);
    auto* word = static_cast<TextWordElement*>(area->element);
    TextHyperlink anchor(15, 1, 2);
    // The cream, white and green pages, each with its text and link colour.
    const struct {
        const char* page;
        const char* text;
        const char* link;
    } pages[] = {{"#f5eee6", "#342d25", "#13569A"}, {"#FFFFFF", "#111111", "#13569A"}, {"#e6f4e7", "#293a27", "#1E86E7"}};
    struct Case {
        const char* book;
        bool link;
        const char* behind;  // a book background of the word, or none
        const char* why;
    } cases[] = {
        {"#005b81", true, "#6ba81e", "a book link colour on a green navigation bar (2.58:1)"},
        {"#ffffff", false, "#6ba81e", "white heading text on the same bar (2.9:1)"},
        {"#e2f3cc", false, nullptr, "a pale book heading colour on the page"},
        {"#aaaaaa", true, nullptr, "a pale link colour on the page"},
        {"#336699", false, nullptr, "a book colour that stands out stays"},
        {nullptr, true, "#1E86E7", "the theme's link colour on a bar of its own colour"},
    };
    // Each of the six cases runs on all three pages. The theme fields are set together, because
    // the result depends on the page colour and on both replacement colours.
    for (const auto& shown : pages) {
        theme.isDark = 0;
        theme.backgroundColor = shown.page;
        theme.textColor = shown.text;
        theme.linkColor = shown.link;
        for (const Case& c : cases) {
            QTTextStyle style;
            if (c.book != nullptr) setColour(&style, TextColourKey, c.book);
            if (c.behind != nullptr) setColour(&style, BackgroundKey, c.behind);
            word->style = &style;
            word->hyperlink = c.link ? &anchor : nullptr;
            // The background is worked out first and then passed to wordColour, since a colour is
            // judged against what lies behind the word: its own book background if it has one,
            // otherwise the page. No drawing takes place.
            const QColor background = painter->backgroundOf(area, nullptr);
            const QColor colour = painter->wordColour(area, background);
            // Most cases require only enough contrast and leave open which replacement is chosen,
            // so a theme colour that is itself too weak on a book's bar must give way too.
            EXPECT_GE(ReadableColours::contrast(colour, background), ReadableColours::TextContrast)
                << c.why << " on " << shown.page;
            // The word "stays" in the explanation selects this stricter check, so rewording that
            // text would silently drop it. With it, #336699 must come back unchanged on each page.
            if (c.book != nullptr && std::string(c.why).find("stays") != std::string::npos) {
                EXPECT_EQ(colour, QColor(c.book)) << c.why << " on " << shown.page;
            }
        }
    }
    // These pointers refer to objects local to the test, while the page belongs to the fixture and
    // outlives them.
    word->style = nullptr;
    word->hyperlink = nullptr;
}

// The contrast ratios the colour choice rests on, at known values of the
// relative-luminance formula.
TEST(ReadableColoursTest, ContrastRatiosMatchTheirKnownValues)
{
    const struct {
        const char* a;
        const char* b;
        double ratio;
    } cases[] = {
        {"#000000", "#FFFFFF", 21.0},
        {"#FFFFFF", "#000000", 21.0},
        {"#777777", "#777777", 1.0},
        {"#777777", "#FFFFFF", 4.48},
        {"#0000FF", "#FFFFFF", 8.59},
        {"#FF0000", "#000000", 5.25},
        {"#08080A", "#000000", 1.05},
    };
    for (const auto& c : cases) {
        // The ratio is (lighter + 0.05) / (darker + 0.05), so the order of the arguments does not
        // matter. Red has a luminance of 0.2126, which gives 0.2626 / 0.05 = 5.25 on black. The
        // tolerance covers the rounding of the table to two decimals.
        EXPECT_NEAR(ReadableColours::contrast(QColor(c.a), QColor(c.b)), c.ratio, 0.01) << c.a << " on " << c.b;
    }
}

TEST_F(PageDrawingTest, AWordBackgroundIsDrawnOnlyWhereItDiffersFromTheLines)
{
    TextLine* line = PageFixture::addLine(page, 0, 0, 2, "a");
    ElementArea* area = line->areas.front();
    QTTextStyle redWord;
    setColour(&redWord, BackgroundKey, "#ff0000");
    static_cast<TextWordElement*>(area->element)->style = &redWord;
    QTTextStyle lineWhite, lineRed;
    setColour(&lineWhite, BackgroundKey, "#ffffff");
    setColour(&lineRed, BackgroundKey, "#ff0000");
    // One pixel in from the corner is within the word's background but away from the strokes of
    // the letter, so the colour read there is the fill.
    const QPoint inside(area->xStart + 1, area->yStart + 1);
    // Neither a line without a style nor a line of the same red leads to a word fill. The pixel is
    // white even for the red line because drawTextLine does not paint the line's own background;
    // drawTextLineBackground does that.
    for (QTTextStyle* lineStyle : {static_cast<QTTextStyle*>(nullptr), &lineRed}) {
        line->style = lineStyle;
        const QImage drawn = draw([&](PaintService* p) { painter->drawTextLine(&page, line, 1, p); });
        EXPECT_EQ(drawn.pixelColor(inside), QColor(Qt::white));
    }
    // With a white line behind it the red word background differs, and now it must appear.
    line->style = &lineWhite;
    const QImage drawn = draw([&](PaintService* p) { painter->drawTextLine(&page, line, 1, p); });
    EXPECT_EQ(drawn.pixelColor(inside), QColor(Qt::red));
}

// Within a paint, words of one look are drawn in the font and pen set for the
// first of them: whatever the painter was given in between (a word's own
// background filled under a see-through pen, the page number's smaller font)
// must not be what the next word is drawn in.
TEST_F(PageDrawingTest, WordsOfOneLookAreDrawnInTheirOwnFontAndPenWhateverCameBetween)
{
    TextLine* line = PageFixture::addLine(page, 0, 0, 2, "abc");
    for (ElementArea* area : line->areas) {
        area->baseline = 22;
    }
    // The comparison is cut to the line's rows and the first 40 columns. The page number is drawn
    // near y 400, outside this band, so it can affect the result only through the font and pen it
    // leaves set.
    const QRect lineBand(0, line->top, 40, line->bottom - line->top);
    // Both variants draw the line twice within one paint, so overlapping antialiased edges darken
    // equally and the page number in between is the sole difference.
    auto paint = [&](bool numberBetween) {
        return draw([&](PaintService* p) {
                   painter->beginPaint();
                   painter->drawTextLine(&page, line, 1, p);
                   if (numberBetween) {
                       painter->drawPageNumber(200, 400, 1, 2, p);
                   }
                   painter->drawTextLine(&page, line, 1, p);
                   painter->endPaint();
               })
            .copy(lineBand);
    };
    EXPECT_EQ(paint(true), paint(false));

    QTTextStyle redWord;
    setColour(&redWord, BackgroundKey, "#ff0000");
    QTTextStyle lineWhite;
    setColour(&lineWhite, BackgroundKey, "#ffffff");
    line->style = &lineWhite;
    for (ElementArea* area : line->areas) {
        static_cast<TextWordElement*>(area->element)->style = &redWord;
    }
    const QImage drawn = draw([&](PaintService* p) {
        painter->beginPaint();
        painter->drawTextLine(&page, line, 1, p);
        painter->endPaint();
    });
    for (const ElementArea* area : line->areas) {
        int inked = 0;
        for (int y = area->yStart; y < area->yEnd; ++y) {
            for (int x = area->xStart; x < area->xEnd; ++x) {
                // The text colour #101010 has a red part of 16, while the red fill and the white
                // page both have 255. A red part below 128 therefore means ink from a letter, even
                // on the word's own background. A pen left see-through by the fill would give a
                // count of 0.
                inked += drawn.pixelColor(x, y).red() < 128;
            }
        }
        EXPECT_GT(inked, 0) << "the word at x " << area->xStart;
    }
}

TEST_F(PageDrawingTest, ARightToLeftWordIsDrawnAsOneShapedTextFromTheRightOfItsLetters)
{
    // Beh, yeh and teh, which join; placed right to left, as the layout
    // places them, the first on the right. A comma after them is drawn alone.
    const std::string word = "\u0628\u064A\u062A";
    const std::string letters[] = {"\u0628", "\u064A", "\u062A", "\u060C"};
    TextLine* line = PageFixture::addEmptyLine(page);
    // The areas are 10 wide and run leftward: 90 to 100, 80 to 90, 70 to 80, and 60 to 70 for the
    // comma. The logical index still grows with k, so reading order and position run in opposite
    // directions.
    for (int k = 0; k < 4; ++k) {
        auto* element = static_cast<TextWordElement*>(page.adopt(new TextWordElement()));
        element->init(&letters[k], nullptr, nullptr);
        auto* area = new ElementArea();
        area->setElementAreaValue(0, 0, 2 + k, element, 90 - 10 * k, 100 - 10 * k, line->textTop, line->textBottom);
        area->baseline = 22;
        line->areas.push_back(area);
    }
    const QRect lineBand(0, line->top, 200, line->bottom - line->top);
    const QImage drawn = draw([&](PaintService* p) {
                             painter->beginPaint();
                             painter->drawTextLine(&page, line, 1, p);
                             painter->endPaint();
                         }).copy(lineBand);
    const QImage expected = draw([&](PaintService* p) {
                                QString family = settings.getFontName();
                                p->setTextStyle(18, false, false, false, false, &family);
                                QColor colour("#101010");
                                p->setTextColor(&colour);
                                // The joined word is set by its right edge, the right end of the
                                // first letter at 100, so its start depends on the shaped width.
                                // That width is measured as a fraction and for the painter's own
                                // device, because rounding could shift the antialiased pixels and
                                // break the exact comparison.
                                const qreal width = QFontMetricsF(p->getTextFont(), p->getPainter()->device())
                                                        .horizontalAdvance(QString::fromStdString(word));
                                p->drawString(QPointF(100 - width, 22), word);
                                // The comma is not part of the shaped text; it is drawn at the
                                // left edge of its own area, 60.
                                p->drawString(QPointF(60, 22), letters[3]);
                                p->flush();
                            }).copy(lineBand);
    EXPECT_EQ(drawn, expected);
}

TEST_F(PageDrawingTest, ABoldRightToLeftWordStaysInsideTheRoomOfItsRegularLetters)
{
    // The layout measures the regular face: a bold word, wider, is drawn
    // narrowed to its room, clear of the word on its left.
    const std::string word = "\u0645\u0644\u0627\u062D\u0638\u0629";
    const std::string letters[] = {"\u0645", "\u0644", "\u0627", "\u062D", "\u0638", "\u0629"};
    QTTextStyle bold;
    bold.bold = true;
    bold.fontSize = TextStyle::Unit(36, TextStyle::PIXEL);
    QFont regular(settings.getFontName());
    regular.setPixelSize(36);
    QFont heavy = regular;
    heavy.setBold(true);
    const int room = QFontMetrics(regular).horizontalAdvance(QString::fromStdString(word));
    // The test proves something only if the bold face is clearly wider than the regular one. With
    // fonts where it is not, the test stops here with a failure instead of passing without having
    // tried the narrowing.
    ASSERT_GT(QFontMetrics(heavy).horizontalAdvance(QString::fromStdString(word)), room + 6);
    TextLine* line = PageFixture::addEmptyLine(page);
    const int right = 400;
    for (int k = 0; k < 6; ++k) {
        auto* element = static_cast<TextWordElement*>(page.adopt(new TextWordElement()));
        element->init(&letters[k], nullptr, &bold);
        auto* area = new ElementArea();
        // Multiplying before dividing keeps the cells free of gaps: the left edge of one is the
        // right edge of the next, and the last ends exactly at right - room. For a room of 100 the
        // first cells are 384 to 400 and 367 to 384.
        area->setElementAreaValue(0, 0, 2 + k, element, right - room * (k + 1) / 6, right - room * k / 6,
                                  line->textTop, line->textBottom);
        area->baseline = 40;
        line->areas.push_back(area);
    }
    const QImage drawn = draw([&](PaintService* p) {
        painter->beginPaint();
        painter->drawTextLine(&page, line, 1, p);
        painter->endPaint();
    });
    int inside = 0;
    int outside = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = right - room - 40; x < right + 10; ++x) {
            // Pixels are sorted by column: the room with one pixel of tolerance on its left counts
            // as inside, and the strips up to 40 left and 9 right of it as outside. The threshold
            // of 160 ignores the faint edges of antialiased strokes.
            const bool inked = drawn.pixelColor(x, y).red() < 160;
            (x >= right - room - 1 && x <= right ? inside : outside) += inked ? 1 : 0;
        }
    }
    EXPECT_GT(inside, 0);
    EXPECT_EQ(outside, 0);
}

TEST_F(PageDrawingTest, AnItalicRightToLeftWordWhoseItalicFaceLacksItsLettersIsDrawnUpright)
{
    // An oblique face without Arabic would draw the word as boxes; upright,
    // it is drawn as the regular word is.
    const std::string letters[] = {"\u0628", "\u064A", "\u062A"};
    QFont slanted(settings.getFontName());
    slanted.setPixelSize(18);
    slanted.setItalic(true);
    QImage probe(10, 10, QImage::Format_RGB32);
    // The three letters are shaped here in the italic face, outside the painter, to find out what
    // the installed fonts can do.
    QTextLayout layout(QString::fromStdString(letters[0] + letters[1] + letters[2]), slanted, &probe);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool missing = false;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        // Glyph index 0 is the font's missing-glyph box, so a single 0 in any run means the face
        // lacks a letter.
        missing = missing || run.glyphIndexes().contains(0u);
    }
    // Where the italic face has the letters, a slanted word is the right result and would differ
    // from the upright one, so the comparison below does not apply.
    if (!missing) {
        GTEST_SKIP() << "an installed italic face has the letters";
    }
    // The two calls differ in the italic flag alone; letters, size, columns and baseline are the
    // same, so the images can be compared whole. The style is local to the call, which is enough
    // because the drawing is finished before it returns.
    const auto drawWord = [&](bool italic) {
        QTTextStyle style;
        style.italic = italic;
        style.fontSize = TextStyle::Unit(18, TextStyle::PIXEL);
        TextLine* line = PageFixture::addEmptyLine(page);
        for (int k = 0; k < 3; ++k) {
            auto* element = static_cast<TextWordElement*>(page.adopt(new TextWordElement()));
            element->init(&letters[k], nullptr, &style);
            auto* area = new ElementArea();
            area->setElementAreaValue(0, 0, 2 + k, element, 90 - 10 * k, 100 - 10 * k, line->textTop, line->textBottom);
            area->baseline = 22;
            line->areas.push_back(area);
        }
        return draw([&](PaintService* p) {
            painter->beginPaint();
            painter->drawTextLine(&page, line, 1, p);
            painter->endPaint();
        });
    };
    EXPECT_EQ(drawWord(true), drawWord(false));
}

TEST_F(PageDrawingTest, ALetterWithThousandsOfMarksIsShapedInPieces)
{
    // A shaper's work on one cluster grows with the square of its length:
    // beh with 2,000 fathas, as a hostile book may hold, costs seconds shaped
    // as one text.
    const std::string beh = "\u0628";
    const std::string fatha = "\u064E";
    TextLine* line = PageFixture::addEmptyLine(page);
    // One base letter is followed by 2,000 marks, each an element of its own. They all share the
    // area from 90 to 100, as marks stacked on one letter do.
    for (int k = 0; k < 2001; ++k) {
        auto* element = static_cast<TextWordElement*>(page.adopt(new TextWordElement()));
        element->init(k == 0 ? &beh : &fatha, nullptr, nullptr);
        auto* area = new ElementArea();
        area->setElementAreaValue(0, 0, 2 + k, element, 90, 100, line->textTop, line->textBottom);
        area->baseline = 22;
        line->areas.push_back(area);
    }
    draw([&](PaintService* p) {
        painter->beginPaint();
        painter->drawTextLine(&page, line, 1, p);
        painter->endPaint();
    });
    // The check is on the longest run handed to shaping and not on elapsed time, so it does not
    // depend on the speed of the machine. The image itself is not examined.
    EXPECT_LE(TextShapings::longestRun(), ShapedWords::MostUnits);
}

TEST_F(PageDrawingTest, LineBackgroundsAndBordersCoverTheBlockRectangleWithItsEdges)
{
    TextLine* line = PageFixture::addLine(page, 0, 0, 2, "");
    QTTextStyle style;
    const std::string body = styleBody({{TopBorderStyleKey, 4}});  // solid
    style.init(&body);
    setColour(&style, BackgroundKey, "#00ff00");
    setColour(&style, TopBorderColourKey, "#0000ff");
    // Index 1 is the top side. The other sides are given neither a style nor a width, so they must
    // stay undrawn.
    style.borderWidths[1] = TextStyle::Unit(1, TextStyle::PIXEL);
    line->style = &style;
    line->bordered = true;
    // Left 10, top 20, right 59 and bottom 79 all belong to the rectangle, which makes it 50 wide
    // and 60 high. The pixel checks below test this at the last corner: (59, 79) is painted, while
    // (60, 79) and (59, 80) are not.
    line->blockRect = std::make_unique<std::array<int, 4>>(std::array<int, 4>{10, 20, 59, 79});

    const QImage background = draw([&](PaintService* p) { painter->drawTextLineBackground(&page, p); });
    EXPECT_EQ(background.pixelColor(10, 20), QColor(Qt::green));
    EXPECT_EQ(background.pixelColor(59, 79), QColor(Qt::green));
    EXPECT_EQ(background.pixelColor(60, 79), QColor(Qt::white));
    EXPECT_EQ(background.pixelColor(59, 80), QColor(Qt::white));

    // Only the top side has a style and a width.
    const QImage border = draw([&](PaintService* p) { painter->drawTextLine(&page, line, 1, p); });
    // The strip covers rows 19 to 21 around the top edge at 20, leaving a row on either side for
    // antialiasing. The second check takes in everything from row 22 down, where a side or bottom
    // border would show.
    EXPECT_TRUE(hasBlue(border.copy(10, 19, 50, 3)));
    EXPECT_FALSE(hasBlue(border.copy(0, 22, 480, 408)));
}

TEST_F(PageDrawingTest, TableCellsDrawTheirBackgroundOnceForASpanningCell)
{
    TextLine* line = PageFixture::addEmptyLine(page);
    line->tableRow = page.adopt(new TableRow(0));
    QTTextStyle cyan;
    setColour(&cyan, BackgroundKey, "#00ffff");
    // A cell's master decides whether its background is drawn. Null is an ordinary cell and is
    // drawn, a cell that is its own master starts a span and is drawn, and one that points to
    // another cell continues a span and is skipped.
    auto cell = [&](int x, TableUnit* master) {
        auto unit = std::make_unique<TableUnit>();
        unit->x = x;
        unit->y = 100;
        unit->width = 50;
        unit->height = 40;
        unit->style = &cyan;
        unit->master = master;
        // The row takes ownership of the unit below. The raw pointer stays valid when the vector
        // grows, because the unit itself does not move.
        TableUnit* raw = unit.get();
        line->tableRow->units.push_back(std::move(unit));
        return raw;
    };
    TableUnit* spanning = cell(0, nullptr);
    // A cell can refer to itself only once it exists, so the master is set after the call.
    spanning->master = spanning;
    cell(100, spanning);  // the continuation of a span above: not drawn again
    cell(200, nullptr);
    const QImage drawn = draw([&](PaintService* p) { painter->drawTextLine(&page, line, 1, p); });
    EXPECT_EQ(drawn.pixelColor(10, 110), QColor(Qt::cyan));
    EXPECT_EQ(drawn.pixelColor(110, 110), QColor(Qt::white));
    EXPECT_EQ(drawn.pixelColor(210, 110), QColor(Qt::cyan));
}

TEST_F(PageDrawingTest, PicturesAreMadeOncePerSizeAndThemeAndGreyInEInk)
{
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    painter->picture = red;
    TextLine* line = PageFixture::addImageLine(page, 0, 0, 2, "images/a.png");
    ElementArea* area = line->areas.front();
    area->width = 40;
    area->height = 20;
    const QPoint inside(area->xStart + 20, area->yStart + 10);
    // The first paint asks for the picture; once made it is drawn.
    auto drawMade = [&] {
        // This first drawing starts the making of the picture and its image is thrown away. The
        // wait must come before the second drawing, which would otherwise race with the work and
        // might find no picture yet.
        draw([&](PaintService* p) { painter->drawTextLine(&page, line, 1, p); });
        painter->waitForPictures();
        return draw([&](PaintService* p) { painter->drawTextLine(&page, line, 1, p); });
    };

    QImage drawn;
    for (int paint = 0; paint < 3; ++paint) {
        drawn = drawMade();
    }
    // Three passes paint the line six times, yet the entry is read once, so later paints must
    // reuse the made picture.
    EXPECT_EQ(painter->reads, 1);
    EXPECT_EQ(drawn.pixelColor(inside), QColor(Qt::red));
    EXPECT_EQ(painter->getPictureStore()->count(), 1u);

    // The theme is part of what identifies a made picture: the red one may not be reused for
    // e-ink, and the second pass must not read the entry again.
    theme.isEInk = true;
    for (int paint = 0; paint < 2; ++paint) {
        drawn = drawMade();
    }
    EXPECT_EQ(painter->reads, 2);
    const QColor grey = drawn.pixelColor(inside);
    // Equal channels alone would also hold for an empty white canvas, so white is excluded to
    // prove that a picture was drawn.
    EXPECT_TRUE(grey.red() == grey.green() && grey.green() == grey.blue() && grey != QColor(Qt::white))
        << grey.name().toStdString();

    area->width = 60;  // a new size is made from the entry again
    drawMade();
    EXPECT_EQ(painter->reads, 3);

    // An entry that cannot be read draws nothing and is not read on every paint.
    painter->picture = QImage();
    // The width has to change as well, because the picture already made at 60 would otherwise be
    // found and the unreadable entry never asked for. Two passes then raise the count from 3 to 4
    // just once, so the failure is remembered too.
    area->width = 80;
    for (int paint = 0; paint < 2; ++paint) {
        drawn = drawMade();
    }
    EXPECT_EQ(painter->reads, 4);
    EXPECT_EQ(drawn.pixelColor(inside), QColor(Qt::white));
}

}  // namespace
