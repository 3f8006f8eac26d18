/*
 * Holds the shown page and the text selection and keeps the marks on both in step. Preparing a
 * page clears the old one, has the text page service build one or two sides and then attaches the
 * stored marks. The selection is a separate object that joins and leaves the same mark lists, so
 * code that walks a list must tell it apart by its address. Hit tests go to PageHitTest with the
 * page held here.
 */
#include "reader/engine/paint/PagePaintService.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/layout/TextPageService.h"
#include "reader/engine/paint/PageHitTest.h"
#include "reader/engine/stress/TextSelection.h"

#include <QDebug>

#include <algorithm>

namespace {

// Only the list entry goes; the object it points to is left alone. An entry that is not listed
// changes nothing.
void removeFirst(std::vector<AbstractTextStressBase*>& list, AbstractTextStressBase* entry)
{
    const auto found = std::find(list.begin(), list.end(), entry);
    if (found != list.end()) {
        list.erase(found);
    }
}

}  // namespace

PagePaintService::PagePaintService(Book* book, AbstractReadService* service, bool)
    : book(book),
      page(std::make_unique<Page>()),
      service(service),
      config(service->getConfigCoreService()),
      selection(std::make_unique<TextSelection>()),
      textPageService(std::make_unique<TextPageService>(service, debug)),
      pixmapService(std::make_unique<PixmapService>(nullptr))
{
    listenForPictures();
}

PagePaintService::~PagePaintService()
{
    // A decoder may still be making a picture for the store; none of the
    // rest will be drawn.
    pictures->setListener({});
    pictures->forgetQueued();
}

Page* PagePaintService::getPage() { return page.get(); }

TextSelection* PagePaintService::getSelection() { return selection.get(); }

ParseFinishData* PagePaintService::getParseFinishData() { return service->getParseFinishData(); }

TextParagraphService* PagePaintService::getTextParagraphService(Position* position)
{
    return service->loadTextParagraphService(position);
}

void PagePaintService::preparePageByPageIndex()
{
    page->clear();
    PageIndexService* pages = service->getPageIndexService();
    // Without an index service the page is built as a single one.
    const bool twoPages = pages != nullptr && pages->getPageNum() == PageIndexService::DoublePage;
    qDebug().noquote() << "PagePaintService::preparePageByPageIndex" << (twoPages ? " Two " : " Onge ");
    if (twoPages) {
        textPageService->prepareDoublePage(page.get());
    } else {
        textPageService->prepareSinglePage(page.get());
    }
    StressService* stresses = service->getStressService();
    // The page is already built at this point, so without a store it simply carries no marks.
    if (stresses == nullptr) {
        return;
    }
    qDebug().noquote() << "  findStressToTextPage start";
    stresses->findStressToTextPage(page->leftPage.get());
    // The right side gets stored marks in double mode only.
    if (twoPages) {
        qDebug().noquote() << "findStressToTextPage second";
        stresses->findStressToTextPage(page->rightPage.get());
    }
    qDebug().noquote() << "  findStressToTextPage end";
}

QPair<ElementArea*, ElementArea*> PagePaintService::findElementForBothEnd(Stress* stress)
{
    return PageHitTest::findElementForBothEnd(page.get(), stress);
}

ElementArea* PagePaintService::findElementFromPoint(bool exact, QPoint* point)
{
    if (point == nullptr) {
        return nullptr;
    }
    // The reading area is asked for at each call, so no copy kept here can fall behind the
    // settings.
    return PageHitTest::findElementFromPoint(page.get(), exact, *point, config->getCurrentReadAreaConfig());
}

void PagePaintService::initSelectionParameter(ElementArea* area, QPoint*) { selection->initSelectionParameter(area); }

void PagePaintService::setFixedStartPosition(ElementArea* area) { selection->setFixedStartPosition(area); }

void PagePaintService::stopSelectionThisTextPage()
{
    // A selection across a spread can be listed on both sides. Removing one entry from each is
    // enough, since findSelectionAndToStressList adds none that is already listed.
    removeFirst(page->leftPage->stresses, selection.get());
    removeFirst(page->rightPage->stresses, selection.get());
}

void PagePaintService::markHighlightedWords(TextPage* side)
{
    // The selection is drawn in the same list but is no highlight of the reader's.
    const bool highlights = std::any_of(side->stresses.begin(), side->stresses.end(),
                                        [this](AbstractTextStressBase* s) { return s != selection.get() && s->marksLetters(); });
    // Most pages have no highlight: their letters are not visited at every paint.
    if (!highlights && !side->lettersMarked) {
        return;
    }
    // All flags are cleared before any is set. Highlights can share letters, so clearing for one
    // highlight at a time could wipe what another has just marked.
    for (TextLine* line : side->lines) {
        for (ElementArea* area : line->areas) {
            area->marked = false;
        }
    }
    for (AbstractTextStressBase* stress : side->stresses) {
        if (stress != selection.get()) {
            stress->markStress(&side->lines);
        }
    }
    // Tells the next call whether there are flags to clear: after a pass without highlights it is
    // false, and later calls return early.
    side->lettersMarked = highlights;
}

void PagePaintService::findSelectionAndToStressList(TextPage* side, std::vector<AbstractTextStressBase*>* stresses)
{
    // The listed check lets this run for every paint of the same page without drawing the
    // selection twice.
    if (stresses == nullptr || selection->isEmpty() ||
        std::find(stresses->begin(), stresses->end(), selection.get()) != stresses->end()) {
        return;
    }
    // Reached only with a non-empty selection not yet listed; the side must then have its start
    // and end set, as both are dereferenced.
    if (selection->intersects(&side->start->position, &side->end->position)) {
        stresses->push_back(selection.get());
    }
}
