#pragma once

#include "core/foundation/text/CharWidthClass.h"

#include "core/foundation/model/Position.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextStyleElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/page/PageIndexService.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/paragraph/TextParagraphServiceHandler.h"
#include "reader/engine/style/StyleService.h"
#include "tests/reader/engine/support/FakeParseFinishData.h"
#include "tests/reader/engine/support/FakeReadService.h"
#include "tests/support/FakeLocalService.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Parse results of hand-made paragraphs: paragraph counts per block, page
// starts and image sizes.
class LayoutParseData : public FakeParseFinishData {
public:
    LayoutParseData() : FakeParseFinishData(std::string(), 0) {}

    std::map<int, int> paragraphCounts;
    std::map<std::pair<int, int>, Position> pageStarts;

    void getPositionByPageIndex(PageIndexHandle* h, Position* position) override
    {
        const auto found = pageStarts.find({h->blockIndex, h->pageIndex});
        if (found != pageStarts.end()) {
            position->setPosition(&found->second);
        }
    }
    int getBlockCount() override { return paragraphCounts.empty() ? 0 : paragraphCounts.rbegin()->first + 1; }
    int getParagraphCountInBlock(int block) override
    {
        return paragraphCounts.count(block) ? paragraphCounts[block] : 0;
    }
};

// A small reading area for hand-made paragraphs: rows of rowWidth pixels
// between side margins of 30, a text height of 300 below a top band of 65,
// text size 18, line space 10, no word space.
inline ReadAreaConfig smallReadArea(int rowWidth)
{
    ReadAreaConfig c;
    c.readWidth = rowWidth;
    c.sideMargin = 30;
    c.width = rowWidth + 60;
    c.readHeight = 300;
    c.height = 430;
    c.hostField10 = 65;
    c.fontSize = 18;
    c.lineSpace = 10;
    c.wordSpace = 0;
    return c;
}

// A reading facade with the fixed-width test host's measuring (an ASCII
// character is half the font size wide, any other one the font size) and a
// font size per style by the core's length rule. Paragraphs come from a
// handler over real parse results or from hand-made ones.
class FixedWidthReadService : public FakeReadService {
public:
    FixedWidthReadService(ConfigCoreService* settings, ParseFinishData* data)
    {
        config = settings;
        parseFinishData = data;
    }

    void setHandler(TextParagraphServiceHandler* h) { handler = h; }
    // Takes over a hand-made paragraph and counts it in its block.
    TextParagraphService* add(TextParagraphService* p, LayoutParseData* layoutData = nullptr)
    {
        owned[{p->getBlockIndex(), p->getParagraphIndex()}].reset(p);
        if (layoutData != nullptr) {
            int& count = layoutData->paragraphCounts[p->getBlockIndex()];
            count = std::max(count, p->getParagraphIndex() + 1);
        }
        return p;
    }

    PageIndexService pageIndex;

    TextParagraphService* loadTextParagraphService(Position* position) override
    {
        if (handler != nullptr) {
            return handler->loadTextParagraphService(position);
        }
        const auto found = owned.find({position->getBlockIndex(), position->getParagraphIndex()});
        return found == owned.end() ? nullptr : found->second.get();
    }
    PageIndexService* getPageIndexService() override { return &pageIndex; }
    int getCharWidth(int fontSize, QString text) override
    {
        return FakeLocalService::widthOf(fontSize, text.toStdString());
    }
    int getFontSize(QTTextStyle* style) override
    {
        const int fs = config->getTextSize();
        if (style == nullptr || style->fontSize.value <= 0) {
            return fs;
        }
        return StyleService(fs, 1.0f).getValueBySizeUnit(&style->fontSize, fs);
    }

private:
    TextParagraphServiceHandler* handler = nullptr;
    std::map<std::pair<int, int>, std::unique_ptr<TextParagraphService>> owned;
};

// Builds hand-made paragraphs: element 0 the control of the kind, element 1
// the style element, then one element per UTF-8 character of the text; "\x01"
// stands for a line-break control and "\x02" for the next image (ids from 0).
class ParagraphMaker {
public:
    static TextParagraphService* make(int block, int index, const std::string& text,
                                      const std::function<void(QTTextStyle*)>& style = {}, int kind = 1)
    {
        std::vector<TextElement*> elements{TextControlElement::createTextControlElement(kind)};
        auto* styleElement = new TextStyleElement();
        if (style) {
            style(styleElement->getTextStyle());
        }
        elements.push_back(styleElement);
        std::vector<std::string> chars;
        for (std::size_t at = 0; at < text.size();) {
            const unsigned char lead = static_cast<unsigned char>(text[at]);
            const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            chars.push_back(text.substr(at, length));
            at += length;
        }
        std::unique_ptr<TextWordElement[]> words(new TextWordElement[chars.size() + 1]);
        bool hasText = false;
        bool hasImage = false;
        int images = 0;
        // Wide cells as the paragraph loader resolves them.
        CharWidthClass::Context widths;
        const std::string language = styleElement->getTextStyle()->language;
        for (std::size_t k = 0; k < chars.size(); ++k) {
            if (chars[k] == "\x01") {
                elements.push_back(TextControlElement::createTextControlElement(8));
            } else if (chars[k] == "\x02") {
                auto* image = new TextImageElement("", "i" + std::to_string(images), false, nullptr, styleElement);
                image->blockIndex = block;
                image->imageId = images++;
                elements.push_back(image);
                hasImage = true;
            } else {
                TextWordElement& word = words[k];
                word.init(&chars[k], nullptr, styleElement->getTextStyle());
                UnicodeUtil::Ucs4Char c = ' ';
                UnicodeUtil::firstChar(c, chars[k]);
                word.charType = c >= 0x800 && CharWidthClass::isWide(c, widths, language) ? TextWordElement::Wide
                                                                                          : TextWordElement::Narrow;
                widths = CharWidthClass::after(widths, c);
                elements.push_back(&word);
                hasText = true;
            }
        }
        std::vector<std::unique_ptr<TextWordElement[]>> arrays;
        arrays.push_back(std::move(words));
        return new TextParagraphService(block, index, hasText, hasImage, std::move(elements), std::move(arrays), {},
                                        nullptr, nullptr);
    }
};
