#pragma once

#include "core/foundation/model/Position.h"
#include "core/foundation/model/ReaderImageSizeHY.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/element/TextControlElement.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/element/TextStyleElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/facade/AbstractReadService.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/page/PageIndexService.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/paragraph/TextParagraphServiceHandler.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/engine/style/StyleService.h"
#include "tests/support/FakeLocalService.h"

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Parse results of hand-made paragraphs: paragraph counts per block, page
// starts and image sizes.
class LayoutParseData : public ParseFinishData {
public:
    std::map<int, int> paragraphCounts;
    std::map<std::pair<int, int>, Position> pageStarts;
    std::map<std::pair<int, int>, ReaderImageSizeHY> imageSizes;

    void getPositionByPageIndex(PageIndexHandle* h, Position* position) override
    {
        const auto found = pageStarts.find({h->blockIndex, h->pageIndex});
        if (found != pageStarts.end()) {
            position->setPosition(&found->second);
        }
    }
    bool getNextPage(PageIndexHandle*) override { return false; }
    bool getPreviousPage(PageIndexHandle*) override { return false; }
    std::string getDataFileNameByIndex(int) override { return ""; }
    int getPageIndex(PageIndexHandle*) override { return 0; }
    int getTotalPageCount() override { return 0; }
    std::unique_ptr<PageIndexHandle> getPageIndexByPosition(qint64) override { return std::make_unique<PageIndexHandle>(); }
    std::unique_ptr<PageIndexHandle> getPageIndexByHtmlFileName(std::string) override { return nullptr; }
    int getBlockCount() override { return paragraphCounts.empty() ? 0 : paragraphCounts.rbegin()->first + 1; }
    int getParagraphCountInBlock(int block) override
    {
        return paragraphCounts.count(block) ? paragraphCounts[block] : 0;
    }
    qint64 getBlockAddress(int) override { return 0; }
    qint64 getBlockDataSize(int) override { return 0; }
    qint64 getParagraphAddress(int, int) override { return 0; }
    std::unique_ptr<PageIndexHandle> getPageIndexByHyperlinkId(int, int) override { return nullptr; }
    std::string getHttpAddressByHyperlinkId(int, int) override { return ""; }
    std::string getBlockIndexImagePath(int, int) override { return ""; }
    std::unique_ptr<ReaderImageSizeHY> getImageThumbnailSize(int block, int image) override
    {
        const auto found = imageSizes.find({block, image});
        return found == imageSizes.end() ? nullptr : std::make_unique<ReaderImageSizeHY>(found->second);
    }
    std::unique_ptr<TextStyle> getPageStyleByPageIndex(PageIndexHandle*) override { return nullptr; }
    Catalog* getCatalog() override { return nullptr; }
    Catalog* getCatalogByPageIndexHandle(PageIndexHandle*) override { return nullptr; }
};

// A reading facade with the fixed-width test host's measuring (an ASCII
// character is half the font size wide, any other one the font size) and a
// font size per style by the core's length rule. Paragraphs come from a
// handler over real parse results or from hand-made ones.
class FixedWidthReadService : public AbstractReadService {
public:
    FixedWidthReadService(ConfigCoreService* settings, ParseFinishData* data) : settings(settings), data(data) {}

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

    Page page;
    PageIndexService pageIndex;

    void createParagraphBuilder() override {}
    ParagraphBuilder* getParagraphBuilder() override { return nullptr; }
    ParseFinishData* getParseFinishData() override { return data; }
    void paint(PaintService*, PageIndexService::PageNum) override {}
    void setPress(bool) override {}
    void onKeyPress(QKeyEvent*) override {}
    void onkeyRelease(QKeyEvent*) override {}
    void onFingerPress(QPoint, QString) override {}
    void onFingerRelease(QPoint) override {}
    void onFingerMove(QPoint) override {}
    void onFingerReleaseAfterLongPress(QPoint) override {}
    void onFingerMoveAfterLongPress(QPoint) override {}
    void onFingerSingleTap(QPoint) override {}
    bool onDoubleClick(QPoint) override { return false; }
    void onRightClick(QPoint) override {}
    void onWheetUp() override {}
    void onWheetDown() override {}
    TextParagraphService* loadTextParagraphService(Position* position) override
    {
        if (handler != nullptr) {
            return handler->loadTextParagraphService(position);
        }
        const auto found = owned.find({position->getBlockIndex(), position->getParagraphIndex()});
        return found == owned.end() ? nullptr : found->second.get();
    }
    void setParseFinish(bool) override {}
    bool getParseFinish() override { return true; }
    void setUserSelectedCatalog(bool) override {}
    PageIndexService* getPageIndexService() override { return &pageIndex; }
    Page* getPage() override { return &page; }
    void preparePage() override {}
    void nextPage() override {}
    void previousPage() override {}
    bool handlePreviousPageIndex() override { return false; }
    bool handleNextPageIndex() override { return false; }
    bool handleNextPageIndex(PageIndexHandle*) override { return false; }
    void savePositionAndPrepareData(PageIndexHandle*) override {}
    bool updatePageByPosition(qint64) override { return false; }
    QPair<ElementArea*, ElementArea*> findElementForBothEnd(Stress*) override { return {}; }
    ElementArea* findElementFromPoint(bool, QPoint*) override { return nullptr; }
    void initSelectionParameter(ElementArea*, QPoint*) override {}
    ReadAreaInterface* getReadAreaInterface() override { return nullptr; }
    ConfigCoreService* getConfigCoreService() override { return settings; }
    QTBookZipFileService* getBookZipFileService() override { return nullptr; }
    ElementArea* getStressStart(Stress*) override { return nullptr; }
    ElementArea* getStressEnd(Stress*) override { return nullptr; }
    bool isSelected() override { return false; }
    TextSelection* getSelection() override { return nullptr; }
    QString getSelectedText() override { return {}; }
    void stopSelectionThisTextPage() override {}
    Position* getHyperlinkSource() override { return nullptr; }
    void rePaint() override {}
    void stressRestore(AbstractTextStressBase*) override {}
    QThreadPool* getPool() override { return nullptr; }
    StressService* getStressService() override { return nullptr; }
    BookReadHistoryService* getReadHistoryService() override { return nullptr; }
    void saveReadHistory(qint64) override {}
    int getCharWidth(int fontSize, QString text) override
    {
        return FakeLocalService::widthOf(fontSize, text.toStdString());
    }
    int getFontSize(QTTextStyle* style) override
    {
        const int fs = settings->getTextSize();
        if (style == nullptr || style->fontSize.value <= 0) {
            return fs;
        }
        return StyleService(fs, 1.0f).getValueBySizeUnit(&style->fontSize, fs);
    }
    SDKParaInfo* getSDKParaInfo() override { return nullptr; }
    bool isNeedClose() override { return false; }
    void runClose() override {}
    void addCloseType(CloseType) override {}
    void clearClose() override {}

private:
    ConfigCoreService* settings;
    ParseFinishData* data;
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
                word.charType = chars[k].size() == 3 ? TextWordElement::Wide : TextWordElement::Narrow;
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
