#pragma once

#include "reader/engine/paint/AbstractPagePaintService.h"
#include "reader/engine/paint/DecodedPictures.h"
#include "reader/engine/paint/PictureCache.h"
#include "reader/engine/paint/ReadableColours.h"
#include "reader/engine/paint/StressPainter.h"

#include <QColor>
#include <QPixmap>

#include <memory>
#include <string>

class AbstractReadService;
class ConfigCoreService;
class PageStyle;
class ParseFinishData;
class PixmapService;
class QPen;
class QTTextStyle;
class TableUnit;
class TextImageElement;
class TextPageService;
struct Book;

// The page painter of one open book: builds the shown Page through the page
// builder, keeps the selection, draws the page's text and hit-tests the page.
// Book pictures are read, scaled and greyed once per size and theme and kept
// in the painter's picture cache.
class PagePaintService : public AbstractPagePaintService {
public:
    // The flag is accepted for the facade's call; the builder never traces.
    PagePaintService(Book* book, AbstractReadService* service, bool);
    ~PagePaintService() override;
    PagePaintService(const PagePaintService&) = delete;
    PagePaintService& operator=(const PagePaintService&) = delete;

    void drawTextLineBackground(TextPage* page, PaintService* painter) override;
    void drawTextLine(TextPage* page, std::vector<AbstractTextStressBase*>* stresses, PaintService* painter) override;
    void drawTextLine(TextPage* page, TextLine* line, int count, PaintService* painter) override;
    void setTextStyle(ElementArea* area, PaintService* painter) override;
    void drawPageNumber(int x, int y, int pageNumber, int totalPages, PaintService* painter) override;

    void preparePageByPageIndex() override;
    Page* getPage() override;
    TextParagraphService* getTextParagraphService(Position* position) override;
    ParseFinishData* getParseFinishData();

    QPair<ElementArea*, ElementArea*> findElementForBothEnd(Stress* stress) override;
    ElementArea* findElementFromPoint(bool exact, QPoint* point) override;

    void initSelectionParameter(ElementArea* area, QPoint* point) override;
    void setFixedStartPosition(ElementArea* area) override;
    TextSelection* getSelection() override;
    void stopSelectionThisTextPage() override;
    void findSelectionAndToStressList(TextPage* page, std::vector<AbstractTextStressBase*>* stresses) override;

    TextPageService* getTextPageService() { return textPageService.get(); }
    // The pictures of the shown pages and the painter of their marks, for the
    // facade's part of the painting.
    PictureCache* getPictureCache() { return &pictures; }
    StressPainter* getStressPainter() { return &stressPainter; }
    // The current theme; a plain black-on-white one while the window has none.
    const PageStyle& theme();

    // The style's font size in pixels; the reading font size without a style
    // or for a size of 0 or less.
    int getFontSize(QTTextStyle* style);
    // What is behind a word on the page: its own background, else its block's
    // (nullptr: none), else the theme's page, as the theme lets them show.
    QColor backgroundOf(ElementArea* area, const QColor* block);
    // The colour a word is drawn in on that background.
    QColor wordColour(ElementArea* area, const QColor& background);
    static const QColor* cellBackground(const TableUnit* unit);
    // The current theme's rules for book colours.
    const ReadableColours& colours();
    // Dotted, dashed and solid borders set the pen's line style; others leave it.
    static void setBorderStyle(int borderStyle, QPen* pen);

    // The picture of an archive entry as the book stores it; null when it
    // cannot be read.
    virtual QPixmap readImage(const std::string& archive, const std::string& entry);

    // Has the pictures of the pages before and after those shown read and
    // decoded on the work pool, so that turning to them decodes nothing on
    // the painting thread. Called under the reading mutex once a page is prepared.
    void preloadNeighbourPictures();
    // Pictures the painting had to read and decode itself.
    int getPicturesDecodedWhilePainting() const { return decodedWhilePainting; }

private:
    void drawImage(TextImageElement* image, int x, int y, int width, int height, PaintService* painter);
    void drawWord(ElementArea* area, const QColor& background, PaintService* painter);
    void applyTextStyle(ElementArea* area, QColor colour, PaintService* painter);
    void paintItem(int number, int type, int x, int y, int baseline, int w, int h, int fontSize,
                   const QColor& colour, PaintService* painter);
    void paintBorder(TextLine* line, PaintService* painter);
    void paintBorderSide(int side, TextLine* line, PaintService* painter);
    void paintTR(TextLine* line, PaintService* painter);
    void paintTableUnit(TableUnit* unit, PaintService* painter);

    bool debug = false;
    Book* book;
    std::unique_ptr<Page> page;
    AbstractReadService* service;
    ConfigCoreService* config;
    std::unique_ptr<TextSelection> selection;
    std::unique_ptr<TextPageService> textPageService;
    std::unique_ptr<PixmapService> pixmapService;
    PictureCache pictures;
    std::shared_ptr<DecodedPictures> decodedAhead = std::make_shared<DecodedPictures>();
    int decodedWhilePainting = 0;
    std::unique_ptr<ReadableColours> readable;
    const PageStyle* readableTheme = nullptr;
    StressPainter stressPainter{&pictures};
};
