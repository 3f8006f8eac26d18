/*
 * Checks the text and the character count that two traversers give for the same range of
 * positions. The fixture builds four short paragraphs in two blocks and serves them to the
 * traversers through a fake reading service, which looks them up in a map. Each walk runs both
 * traversers over one range, and the tests compare the results with a table or take a paragraph
 * away first.
 */
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/traverse/TextBuildTraverser.h"
#include "reader/engine/traverse/WordCountTraverser.h"
#include "tests/reader/engine/support/FakeParseFinishData.h"
#include "tests/reader/engine/support/FakeReadService.h"

#include <gtest/gtest.h>

namespace {

// Paragraphs made from text: element 0 is the paragraph's control element,
// then one element per UTF-8 character; '#' stands for an image.
class TextTraverserTest : public ::testing::Test {
protected:
    TextTraverserTest() : parse("", 2)
    {
        add(0, 0, "0123456789abcdefghij");
        add(0, 1, "first#part");
        add(0, 2, QString::fromUtf8("第二段文字").toStdString());
        add(1, 0, "next file");
        service.parseFinishData = &parse;
        // A position without an entry in the map gives null, which is how a test makes a paragraph
        // fail to load.
        service.paragraphs = [this](Position* p) -> TextParagraphService* {
            const auto found = paragraphs.find({p->getBlockIndex(), p->getParagraphIndex()});
            return found == paragraphs.end() ? nullptr : found->second.get();
        };
    }

    // The control element comes first, so the character at index i is element i + 1: in the first
    // paragraph '0' is element 1, 'a' is 11 and 'j' is 20.
    void add(int block, int paragraph, const std::string& text)
    {
        const QString chars = QString::fromStdString(text);
        // Sized for the whole text, so a '#' leaves its slot unused and the index stays that of
        // the character. The elements point into this array, and moving its owner later does not
        // move the array itself.
        std::unique_ptr<TextWordElement[]> words(new TextWordElement[chars.size()]);
        std::vector<TextElement*> elements{TextControlElement::createTextControlElement(0)};
        for (int i = 0; i < chars.size(); ++i) {
            if (chars[i] == '#') {
                elements.push_back(new TextImageElement("book.epub", "a.png", false, nullptr, nullptr));
                continue;
            }
            const std::string one = QString(chars[i]).toStdString();
            words[i].init(&one, nullptr, nullptr);
            elements.push_back(&words[i]);
        }
        std::vector<std::unique_ptr<TextWordElement[]>> arrays;
        arrays.push_back(std::move(words));
        paragraphs[{block, paragraph}] = std::make_unique<TextParagraphService>(
            block, paragraph, true, false, std::move(elements), std::move(arrays),
            std::vector<std::unique_ptr<TextHyperlink>>(), nullptr, &parse);
        parse.paragraphs[block].append(paragraph, 0);
    }

    std::pair<QString, int> walk(Position start, Position end)
    {
        TextBuildTraverser text(&service);
        text.traverse(&start, &end);
        WordCountTraverser count(&service);
        count.traverse(&start, &end);
        // The counting traverser must gather no text of its own.
        EXPECT_TRUE(count.getText().isNull());
        return {text.getText(), count.getCount()};
    }

    // Declared before the paragraphs, which hold a pointer to it, so that it is destroyed after
    // them.
    FakeParseFinishData parse;
    FakeReadService service;
    std::map<std::pair<int, int>, std::unique_ptr<TextParagraphService>> paragraphs;
};

TEST_F(TextTraverserTest, RangesGiveTheirTextAndCount)
{
    // Both ends are inclusive: 11 to 15 gives the five characters "abcde". Once a range spans
    // paragraphs, each one ends in a line feed, the last included, but line feeds are not counted:
    // "hij" and "first" make 8.
    struct Case {
        Position start, end;
        QString text;
        int count;
    } cases[] = {
        {{0, 0, 11}, {0, 0, 15}, "abcde", 5},                          // within a paragraph, no line feed
        {{0, 0, 15}, {0, 0, 11}, "", 0},                               // reversed in one paragraph
        {{0, 1, 0}, {0, 0, 5}, "", 0},                                 // reversed across paragraphs
        {{0, 0, 18}, {0, 1, 5}, "hij\nfirst\n", 8},                    // middle to middle, final line feed
        {{0, 1, 4}, {0, 1, 8}, "stpa", 4},                             // the image adds nothing
        {{0, 1, 7}, {0, 2, 2}, QString::fromUtf8("part\n第二\n"), 6},  // a Chinese character counts one
        {{0, 2, 5}, {1, 0, 4}, QString::fromUtf8("字\nnext\n"), 5},    // on into the next content file
        {{0, 0, 20}, {0, 0, 99}, "j", 1},                              // an end past the paragraph
    };
    // The start's packed number in the message tells which row failed.
    for (const Case& c : cases) {
        const auto result = walk(c.start, c.end);
        EXPECT_EQ(c.text, result.first) << c.start.getCurrentNumber();
        EXPECT_EQ(c.count, result.second) << c.start.getCurrentNumber();
    }
}

TEST_F(TextTraverserTest, AParagraphThatCannotBeLoadedEndsTheWalk)
{
    // Taken from the map alone, so the parse data still lists the paragraph. The first walk keeps
    // "part" with its line feed and does not go on to block 1, though that could be loaded; the
    // second starts at the gap and gives nothing.
    paragraphs.erase({0, 2});
    EXPECT_EQ(QString("part\n"), walk({0, 1, 7}, {1, 0, 4}).first);
    EXPECT_EQ(QString(), walk({0, 2, 0}, {0, 2, 3}).first);
}

}  // namespace
