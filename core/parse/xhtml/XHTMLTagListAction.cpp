#include "core/parse/xhtml/XHTMLTagListAction.h"

#include "core/foundation/xml/XMLParser.h"
#include "core/parse/xhtml/AttributeNumber.h"
#include "core/parse/xhtml/XHTMLParser.h"
#include "core/parse/xhtml/XHTMLTagItemAction.h"

#include <limits>

void XHTMLTagListAction::doAtStart(XHTMLParser& parser, const char** attributes)
{
    HtmlElementList* target = state.target();
    if (HtmlCaptureState::Frame* item = state.top(); item != nullptr && item->kind == HtmlCaptureState::ItemFrame) {
        // What the item holds after the nested list goes on the same item:
        // no marker and no number of its own.
        XHTMLTagItemAction::endItem(parser, state, *item, true);
        target = item->destination;
    }
    auto list = std::make_unique<HtmlCaptureState::Frame>(HtmlCaptureState::ListFrame);
    list->listKind = kind;
    // The first item is numbered start, or 1 when start is 0 or not a number.
    if (const char* start = nonEmptyAttribute(attributes, "start")) {
        const int first = AttributeNumber::leading(start);
        list->counter = first == 0 || first == std::numeric_limits<int>::min() ? 0 : first - 1;
    }
    const char* type = XMLParser::attributeValue(attributes, "type");
    if (type != nullptr) {
        list->listType = type;
    }
    list->events = std::make_unique<HtmlElementList>();
    // Between items nothing is recorded for this list: stray content goes where
    // the list's items go.
    list->target = target;
    state.push(parser, std::move(list));
}

void XHTMLTagListAction::doAtEnd(XHTMLParser& parser)
{
    state.pop(parser, HtmlCaptureState::ListFrame);
}
