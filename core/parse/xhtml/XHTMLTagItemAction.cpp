/*
 * Records each list item in a frame on the shared capture state, then numbers, indents and
 * delivers the recording. doAtStart picks where to record and where to deliver; endItem does the
 * rest, at the item's end or earlier for a part of it. The counter lives in the list's frame, so
 * an item must be ended while that frame is still on the stack.
 */
#include "core/parse/xhtml/XHTMLTagItemAction.h"

#include "core/parse/xhtml/XHTMLParser.h"

#include <limits>

namespace {

const TextType OrderedList = 60;
const TextType UnorderedList = 61;

} // namespace

void XHTMLTagItemAction::doAtStart(XHTMLParser& parser, const char**)
{
    // The item belongs to the innermost open list, unless a table or cell lies
    // between them: an item there stands on its own. An item inside an item
    // belongs where that one does.
    int listFrame = -1;
    if (const HtmlCaptureState::Frame* top = state.top()) {
        if (top->kind == HtmlCaptureState::ListFrame) {
            listFrame = state.size() - 1;
        } else if (top->kind == HtmlCaptureState::ItemFrame) {
            listFrame = top->listFrame;
        }
    }
    auto item = std::make_unique<HtmlCaptureState::Frame>(HtmlCaptureState::ItemFrame);
    item->listFrame = listFrame;
    if (listFrame >= 0) {
        HtmlCaptureState::Frame& list = state.at(listFrame);
        // The list's frame owns this buffer; the item only borrows it.
        item->target = list.events.get();
        item->destination = list.target;
    } else {
        item->events = std::make_unique<HtmlElementList>();
        item->target = item->events.get();
        // Read before the push, so it names the surrounding recording and not the item's own.
        item->destination = state.target();
    }
    state.push(parser, std::move(item));
}

void XHTMLTagItemAction::doAtEnd(XHTMLParser& parser)
{
    const std::unique_ptr<HtmlCaptureState::Frame> item = state.pop(parser, HtmlCaptureState::ItemFrame);
    if (item) {
        endItem(parser, state, *item, false);
    }
}

void XHTMLTagItemAction::endItem(XHTMLParser& parser, HtmlCaptureState& state, HtmlCaptureState::Frame& item,
                                 bool continues)
{
    // An item over the bound inside a recording went on as plain paragraphs.
    if (item.target == nullptr || item.target->empty()) {
        return;
    }
    HtmlElementList& events = *item.target;
    const int depth = state.listDepth();
    // A continued item was numbered with its first part, so later parts take neither a number nor
    // a marker.
    if (!item.continued) {
        HtmlCaptureState::Frame* list = item.listFrame >= 0 ? &state.at(item.listFrame) : nullptr;
        int& counter = list != nullptr ? list->counter : state.getOrphanCounter();
        // Stops at the largest int instead of overflowing. A list with start 5 holds 4 here, so
        // its first item gets 5.
        if (counter < std::numeric_limits<int>::max()) {
            ++counter;
        }
        HtmlElement& first = *events.front();
        // The number is used up even when the item begins with something other than a paragraph;
        // only the marker is left out then.
        if (first.type == HtmlElement::ParagraphHtmlType) {
            if (!first.style) {
                first.style = parser.makeStyle();
            }
            first.style->listStyleType = markerCode(parser, list, depth);
            first.style->listItemNumber = counter;
        }
    }
    for (const std::unique_ptr<HtmlElement>& element : events) {
        if (element->type != HtmlElement::ParagraphHtmlType) {
            continue;
        }
        if (!element->style) {
            element->style = parser.makeStyle();
        }
        // Replaces any left margin the paragraph had: two open lists give 2 * 2.0 = 4 em.
        element->style->unitStyles[TextStyle::MARGIN_LEFT] = TextStyle::Unit(depth * 2.0, TextStyle::EM_100);
    }
    // A part cut off by a nested list can stop in mid-paragraph, so the end is added before
    // delivery.
    if (events.back()->type != HtmlElement::ParagraphEndHtmlType) {
        events.push_back(std::make_unique<HtmlElement>(HtmlElement::ParagraphEndHtmlType));
    }
    HtmlCaptureState::deliver(parser, events, item.destination);
    // Set last, because the numbering above needs the value left by the previous part.
    item.continued = continues;
}

int XHTMLTagItemAction::markerCode(XHTMLParser& parser, const HtmlCaptureState::Frame* list, int depth)
{
    // The list's type attribute comes first. The match is case-sensitive, since A and a are
    // different markers.
    static const struct {
        const char* type;
        int code;
    } types[] = {{"A", 13}, {"a", 12}, {"I", 8}, {"i", 7}, {"disc", 2}, {"circle", 3}, {"square", 4}};
    if (list != nullptr) {
        for (const auto& known : types) {
            if (list->listType == known.type) {
                return known.code;
            }
        }
    }
    // Then what the style sheets gave the innermost element or its parent.
    const std::vector<XHTMLParser::StyleEntry>& stack = parser.getStyleStack();
    for (std::size_t k = 1; k <= 2 && k <= stack.size(); ++k) {
        const TextStyle* style = stack[stack.size() - k].style.get();
        if (style != nullptr && style->listStyleType != 0) {
            return style->listStyleType;
        }
    }
    if (list == nullptr) {
        return 0;
    }
    if (list->listKind == OrderedList) {
        return 5;
    }
    if (list->listKind == UnorderedList) {
        // One open list gives 2, two give 3, three or more give 4.
        return depth <= 1 ? 2 : depth == 2 ? 3 : 4;
    }
    return 0;
}
