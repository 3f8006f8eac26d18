#pragma once

#include <QPair>

#include <vector>

class AbstractTextStressBase;
class ElementArea;
class Page;
class PaintService;
class Position;
class QPoint;
class Stress;
class TextPage;
class TextLine;
class TextParagraphService;
class TextSelection;

// The page painter of one open book as the reading facade sees it: it builds
// the shown page, keeps the text selection, draws the page's text and answers
// hit tests on the page. Preparation and painting run under the reading
// service's mutex; the painter takes no lock of its own.
class AbstractPagePaintService {
public:
    virtual ~AbstractPagePaintService() = default;

    // The backgrounds of the lines whose style has one.
    virtual void drawTextLineBackground(TextPage* page, PaintService* painter) = 0;
    // Every line of the page; the marks are drawn by the facade, so the list
    // is not read.
    virtual void drawTextLine(TextPage* page, std::vector<AbstractTextStressBase*>* stresses,
                              PaintService* painter) = 0;
    // One line: a table row, or the list marker, the words and images and the
    // borders. The count is not read.
    virtual void drawTextLine(TextPage* page, TextLine* line, int count, PaintService* painter) = 0;
    // The colour and font of one word.
    virtual void setTextStyle(ElementArea* area, PaintService* painter) = 0;
    // "5 / 120" centred in the page of left edge x on baseline y + font / 4;
    // only the number while the total is 0.
    virtual void drawPageNumber(int x, int y, int pageNumber, int totalPages, PaintService* painter) = 0;

    // Builds the page (or spread) of the facade's current cursors and attaches
    // the marks that meet each side. Areas of the previous page are freed.
    virtual void preparePageByPageIndex() = 0;
    virtual Page* getPage() = 0;
    virtual TextParagraphService* getTextParagraphService(Position* position) = 0;

    // The areas of the stress's start and end on the shown page(s); a member
    // is null when that end is not shown.
    virtual QPair<ElementArea*, ElementArea*> findElementForBothEnd(Stress* stress) = 0;
    // The area under the point, or null; not exact: a point right of a
    // line's last area takes that area.
    virtual ElementArea* findElementFromPoint(bool exact, QPoint* point) = 0;

    // The selection lives as long as the painter.
    virtual void initSelectionParameter(ElementArea* area, QPoint* point) = 0;
    virtual void setFixedStartPosition(ElementArea* area) = 0;
    virtual TextSelection* getSelection() = 0;
    // Takes the selection off the stress lists of both sides.
    virtual void stopSelectionThisTextPage() = 0;
    // Adds the selection to the list when it is not empty, not listed yet and
    // meets the page, so that it is drawn with the page's marks.
    virtual void findSelectionAndToStressList(TextPage* page, std::vector<AbstractTextStressBase*>* stresses) = 0;
    // Gives the page's letters the marked colour exactly where its highlights
    // are now: marks made, deleted or changed since the page was prepared,
    // and those begun on an earlier page, included.
    virtual void markHighlightedWords(TextPage* page) = 0;
};
