/*
 * Builds a laid-out page by hand, without running any layout, so that every coordinate can be
 * worked out from the order of the calls. Lines stack downwards: addLine takes a line's height on
 * the page from the lines already there, and the two other line makers go through it. setRange is
 * separate and has to be called for the page's cursors to match the lines.
 */
#pragma once

#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"

#include <string>

// Hand-made laid-out lines: each character gets an area 10 px wide, lines are
// 30 px apart with a text band of 20 px. The page owns what is made.
namespace PageFixture {

inline TextLine* addLine(TextPage& page, int block, int paragraph, int firstElement, const std::string& text)
{
    // The third line, for example, has top 60, its text band from 65 to 85, and bottom 90, which
    // is the next line's top.
    auto* line = new TextLine();
    line->top = 30 * static_cast<int>(page.lines.size());
    line->textTop = line->top + 5;
    line->textBottom = line->textTop + 20;
    line->bottom = line->top + 30;
    // One element per byte, so text has to be ASCII: a multi-byte character would be split over
    // several areas.
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto* word = static_cast<TextWordElement*>(page.adopt(new TextWordElement()));
        const std::string one(1, text[i]);
        word->init(&one, nullptr, nullptr);
        auto* area = new ElementArea();
        const int x = 10 * static_cast<int>(i);
        area->setElementAreaValue(block, paragraph, firstElement + static_cast<int>(i), word, x, x + 10, line->textTop,
                                  line->textBottom);
        line->areas.push_back(area);
    }
    page.lines.push_back(line);
    return line;
}

// The zero position goes nowhere, since no characters means no areas, but the line still takes up
// its 30 px.
inline TextLine* addEmptyLine(TextPage& page) { return addLine(page, 0, 0, 0, ""); }

inline TextLine* addImageLine(TextPage& page, int block, int paragraph, int element, const std::string& entry)
{
    // The line is already on the page here, so the area is added to it in place.
    auto* line = addEmptyLine(page);
    auto* image = page.adopt(new TextImageElement("book.epub", entry, false, nullptr, nullptr));
    auto* area = new ElementArea();
    area->setElementAreaValue(block, paragraph, element, image, 0, 100, line->textTop, line->textBottom);
    line->areas.push_back(area);
    return line;
}

// The page's cursors: from its first element to the one after its last.
inline void setRange(TextPage& page, int block, int fromParagraph, int fromElement, int toParagraph, int toElement)
{
    page.start->position.setPosition(block, fromParagraph, fromElement);
    page.end->position.setPosition(block, toParagraph, toElement);
}

inline qint64 number(int block, int paragraph, int element) { return Position::makeStaticNumber(block, paragraph, element); }

}  // namespace PageFixture
