/*
 * Checks how the reader's text elements are built: words from UTF-16 units or ready text, control
 * elements shared per kind, and images that borrow a style. Words and images are compared by the
 * address of their style, and words by that of their link too, so these must be the very objects
 * passed in, not equal copies. Control elements come from static factories that have to return the
 * same object for a kind, even when several threads ask at once.
 */
#include "core/parse/xhtml/TextHyperlink.h"
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/element/TextControlEndElement.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextStyleElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/style/StyleService.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

TEST(TextElementTest, WordsDecodeOneUnitToUtf8AndTheirCharType)
{
    struct Case {
        unsigned unit;
        unsigned next;
        const char* text;
        int charType;
    };
    // The rows sit on the edges of the encoding: 0x7FF is the last two-byte character and Narrow,
    // 0x800 the first three-byte one and Wide. The next unit counts only after a first surrogate,
    // so 0x4E2D ignores the 0xD83D behind it. For 0xD868, 0xDD48 the character is 0x10000 + (0x68
    // << 10) + 0x148 = 0x2A148, four bytes. A lone first surrogate becomes U+FFFD.
    const Case cases[] = {
        {0x41, 0, "A", TextWordElement::Narrow},
        {0xE9, 0, "\xC3\xA9", TextWordElement::Narrow},
        {0x100, 0, "\xC4\x80", TextWordElement::Narrow},
        {0x7FF, 0, "\xDF\xBF", TextWordElement::Narrow},
        {0xA0, 0, " ", TextWordElement::Narrow},
        {0x800, 0, "\xE0\xA0\x80", TextWordElement::Wide},
        {0x4E2D, 0xD83D, "\xE4\xB8\xAD", TextWordElement::Wide},
        {0xFFFF, 0, "\xEF\xBF\xBF", TextWordElement::Wide},
        // A surrogate pair: its character at the first unit, nothing at the second.
        {0xD868, 0xDD48, "\xF0\xAA\x85\x88", TextWordElement::FourByte},
        {0xD83D, 0xDE00, "\xF0\x9F\x98\x80", TextWordElement::FourByte},
        {0xDE00, 'a', "", TextWordElement::Narrow},
        // A first unit without its second is no character.
        {0xD83D, 'a', "\xEF\xBF\xBD", TextWordElement::Wide},
        {0xD83D, 0, "\xEF\xBF\xBD", TextWordElement::Wide},
    };
    QTTextStyle style;
    TextHyperlink link(15, 1, 2);
    for (const Case& c : cases) {
        TextWordElement word;
        word.init(c.unit, c.next, &link, &style);
        EXPECT_EQ(word.text, c.text) << std::hex << c.unit;
        EXPECT_EQ(word.charType, c.charType) << std::hex << c.unit;
        EXPECT_EQ(word.hyperlink, &link);
        EXPECT_EQ(word.getTextStyle(), &style);
        EXPECT_EQ(word.elementType(), TextElement::Word);
    }
}

TEST(TextElementTest, SeparatorsAndTextsFilledByLayout)
{
    QTTextStyle style;
    // The caller owns the separator, hence the unique_ptr.
    std::unique_ptr<TextWordElement> separator(TextWordElement::makeWordSep(&style));
    EXPECT_EQ(separator->text, "-");
    EXPECT_EQ(separator->charType, 0);
    EXPECT_EQ(separator->getTextStyle(), &style);

    TextWordElement word;
    // Set by hand beforehand, because init with a ready text leaves the type alone: "ab" stays
    // Wide.
    word.charType = TextWordElement::Wide;
    const std::string text = "ab";
    word.init(&text, nullptr, &style);
    EXPECT_EQ(word.text, "ab");
    EXPECT_EQ(word.charType, TextWordElement::Wide);
    // A null text keeps the earlier one instead of clearing it.
    word.init(static_cast<const std::string*>(nullptr), nullptr, nullptr);
    EXPECT_EQ(word.text, "ab");
}

TEST(TextElementTest, ControlElementsAreOnePerKindAcrossThreads)
{
    std::vector<std::thread> threads;
    // Sized up front with one set per thread, so the threads write without a lock and no set
    // moves.
    std::vector<std::set<TextControlElement*>> seen(8);
    for (int t = 0; t < 8; ++t) {
        // The index is captured by value, as the loop goes on changing it while the thread runs.
        threads.emplace_back([&seen, t] {
            for (int round = 0; round < 200; ++round) {
                // Codes 100, 101 and 102 in turn. A kind created twice in a race would put
                // differing pointers into the sets.
                seen[t].insert(TextControlElement::createTextControlElement(100 + round % 3));
            }
        });
    }
    // The sets may be read only after every thread has ended.
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const auto& set : seen) {
        EXPECT_EQ(set, seen[0]);
        EXPECT_EQ(set.size(), 3u);
    }
    EXPECT_EQ(TextControlElement::createTextControlElement(51), TextControlElement::createTextControlElement(51));
    EXPECT_EQ(TextControlElement::createTextControlElement(51)->getCode(), 51);
    EXPECT_EQ(TextControlElement::createTextControlElement(0xFF)->getCode(), -1) << "the kind byte 0xFF is -1";
    EXPECT_TRUE(StyleService::isControlElement(TextControlElement::createTextControlElement(51)));
    // The two kinds of element are unrelated pointer types here, so their addresses are compared
    // as void*: code 51 has a separate object in each.
    EXPECT_NE(static_cast<void*>(TextControlEndElement::createTextControlEndElement(51)),
              static_cast<void*>(TextControlElement::createTextControlElement(51)));
    EXPECT_EQ(TextControlEndElement::createTextControlEndElement(51)->elementType(), TextElement::ControlEnd);
}

TEST(TextElementTest, ImagesTakeTheStyleOfTheirStyleElement)
{
    // Declared before the image that refers to its style, so it outlives it.
    TextStyleElement style;
    EXPECT_TRUE(StyleService::isStyleElement(&style));
    TextImageElement image("/b.epub", "OEBPS/a.png", false, nullptr, &style);
    EXPECT_EQ(image.getTextStyle(), style.getTextStyle());
    TextImageElement plain("/b.epub", "OEBPS/a.png", false, nullptr, nullptr);
    EXPECT_EQ(plain.getTextStyle(), nullptr);
    EXPECT_EQ(plain.elementType(), TextElement::Image);
}

}  // namespace
