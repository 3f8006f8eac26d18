#pragma once

#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TableRow.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/layout/TextPageService.h"
#include "tests/reader/engine/support/FixedWidthReadService.h"

#include <gtest/gtest.h>

// A small reading area for hand-made paragraphs: rows of 180 pixels, text
// size 18 (an ASCII character 9 pixels, a wide one 18), no word space.
class LayoutFixture : public ::testing::Test {
protected:
    LayoutFixture() : settings("layout-user", "1", nullptr), facade(&settings, &data)
    {
        settings.initRowBothEndsChar();
        service = std::make_unique<TextPageService>(&facade, false);
        service->setReadAreaConfig(areaConfig(180));
    }

    static ReadAreaConfig areaConfig(int rowWidth) { return smallReadArea(rowWidth); }

    TextParagraphService* para(const std::string& text, const std::function<void(QTTextStyle*)>& style = {},
                               int index = 0, int kind = 1)
    {
        return facade.add(ParagraphMaker::make(0, index, text, style, kind), &data);
    }

    // Lays the paragraph out line by line from its first element, as page
    // building does, into the page.
    std::vector<TextLine*> lines(TextParagraphService* p)
    {
        std::vector<TextLine*> result;
        const int n = static_cast<int>(p->getParagraphElementCount());
        ElementArea* previous = nullptr;
        for (int i = 0; i < n;) {
            TextLine* line = service->processTextLineInternal(&page, previous, p, nullptr, i, false, false);
            if (line == nullptr) {
                break;
            }
            page.lines.push_back(line);
            result.push_back(line);
            i = std::max(line->nextElement, i + 1);
            previous = line->areas.empty() ? previous : line->areas.back();
        }
        return result;
    }

    static std::string text(const TextLine* line) { return line->getText(); }

    ConfigCoreService settings;
    LayoutParseData data;
    FixedWidthReadService facade;
    std::unique_ptr<TextPageService> service;
    TextPage page;
};
