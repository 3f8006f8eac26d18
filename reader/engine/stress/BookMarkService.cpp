/*
 * Turns the top of a laid-out page into a bookmark record in two steps. The first picks the line
 * and stores its kind, text and end areas in the members; the second copies them into a new
 * Stress, adding the book, the user and the current time. The areas are kept as bare pointers into
 * the page, so the page must outlive both steps.
 */
#include "reader/engine/stress/BookMarkService.h"

#include "core/foundation/model/Book.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/element/TextImageElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"

#include <QDateTime>

BookMarkService::BookMarkService(Book* book, ConfigCoreService* config, AbstractReadService* service)
    : book(book), config(config), service(service)
{
}

TextLine* BookMarkService::getTextLine(TextPage* page)
{
    for (TextLine* line : page->lines) {
        if (!line->areas.empty()) {
            return line;
        }
    }
    return nullptr;
}

qint64 BookMarkService::getCurrentBookMarkStart(TextPage* page)
{
    TextLine* line = getTextLine(page);
    if (line == nullptr) {
        return -1;
    }
    ElementArea* first = line->areas.front();
    // Only an image in the first area makes an image bookmark; one further along the line leaves
    // it a text line, as does a first area without an element.
    if (first->element != nullptr && first->element->elementType() == TextElement::Image) {
        kind = ImageKind;
        text = static_cast<TextImageElement*>(first->element)->entryName;
        startArea = first;
        endArea = first;
    } else {
        kind = TextLineKind;
        text = line->getText();
        startArea = first;
        endArea = line->areas.back();
    }
    return first->position.getCurrentNumber();
}

std::unique_ptr<Stress> BookMarkService::makeBookMarkStress()
{
    if (startArea == nullptr) {
        return nullptr;
    }
    auto stress = std::make_unique<Stress>();
    stress->textStart->setPosition(&startArea->position);
    stress->textEnd->setPosition(&endArea->position);
    stress->content = text;
    stress->bookId = book->bookId;
    stress->userId = service->getSDKParaInfo()->getUserId().toStdString();
    stress->stressType = StressBookmark;
    // The kind is stored as decimal text in the comment field: "1" for a text line, "2" for an
    // image.
    stress->commentcontent = std::to_string(kind);
    stress->times = QDateTime::currentDateTime().toMSecsSinceEpoch();
    return stress;
}
