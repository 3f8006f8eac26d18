/*
 * Keeps a stack of open list and table frames and routes parsed content into the top frame's
 * recording, or to the reader when its target is null. push and pop move the parser's capture
 * target along with the stack and keep the counts of open lists and laid-out tables in step. After
 * an event is recorded, recorded checks the bounds, and deliver passes finished events to an
 * enclosing recording or writes them out.
 */
#include "core/parse/xhtml/HtmlCaptureState.h"

#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/XHTMLParser.h"
#include "core/parse/xhtml/XHTMLTagItemAction.h"

namespace {

bool isLaidOutTable(const HtmlCaptureState::Frame& frame)
{
    // push and pop both apply this test to adjust laidOutTables, so a frame's kind, laidOut and
    // table must give the same answer at both ends, or the count drifts.
    return frame.laidOut && (frame.kind == HtmlCaptureState::TableFrame || frame.kind == HtmlCaptureState::RowFrame) &&
           frame.table != nullptr;
}

} // namespace

HtmlCaptureState::HtmlCaptureState(BookReader& reader)
    : tableService(reader.getPlatformType(), reader.getReadAreaConfig(), reader.getLocalService(), &reader)
{
}

HtmlCaptureState::~HtmlCaptureState() = default;

void HtmlCaptureState::reset()
{
    frames.clear();
    lists = 0;
    laidOutTables = 0;
    orphanCounter = 0;
    tableService.clear();
    tableService.setDebug(false);
}

void HtmlCaptureState::push(XHTMLParser& parser, std::unique_ptr<Frame> frame)
{
    if (frame->kind == ListFrame) {
        ++lists;
    }
    if (isLaidOutTable(*frame)) {
        ++laidOutTables;
    }
    frames.push_back(std::move(frame));
    parser.setCaptureTarget(frames.back()->target);
}

std::unique_ptr<HtmlCaptureState::Frame> HtmlCaptureState::pop(XHTMLParser& parser, FrameKind kind)
{
    if (frames.empty() || frames.back()->kind != kind) {
        return nullptr;
    }
    std::unique_ptr<Frame> frame = std::move(frames.back());
    frames.pop_back();
    if (frame->kind == ListFrame) {
        --lists;
    }
    if (isLaidOutTable(*frame)) {
        --laidOutTables;
    }
    parser.setCaptureTarget(target());
    return frame;
}

void HtmlCaptureState::pushSeparator(XHTMLParser& parser, FrameKind kind)
{
    auto frame = std::make_unique<Frame>(kind);
    // The separator shares the enclosing target, read before the push, so its content stays in the
    // same recording.
    frame->target = target();
    closeParagraph(frame->target);
    push(parser, std::move(frame));
}

std::unique_ptr<HtmlCaptureState::Frame> HtmlCaptureState::popLaidOut(XHTMLParser& parser, FrameKind kind)
{
    std::unique_ptr<Frame> frame = pop(parser, kind);
    if (frame && !frame->laidOut) {
        closeParagraph(frame->target);
        return nullptr;
    }
    return frame;
}

void HtmlCaptureState::recorded(XHTMLParser& parser)
{
    Frame* frame = top();
    if (frame == nullptr || frame->target == nullptr) {
        return;
    }
    if (laidOutTables > 0) {
        ++rowEvents;
    }
    // rowEvents runs across cells: 3000 events in one and 1096 in the next fill the row, though
    // neither list is full alone.
    const bool rowFull = laidOutTables > 0 && rowEvents >= MaxRecordedEvents;
    if (frame->target->size() < MaxRecordedEvents && !rowFull) {
        return;
    }
    if (frame->kind == ItemFrame) {
        // Written now (or handed on), numbered once; the rest follows as the
        // same item, recorded afresh when nothing encloses it.
        XHTMLTagItemAction::endItem(parser, *this, *frame, true);
        // Without a destination the item keeps its recording target; otherwise it falls through
        // and loses it.
        if (frame->destination == nullptr) {
            return;
        }
    } else {
        closeParagraph(frame->target);
    }
    // Inside a row, or in a recording that encloses this one: what follows
    // goes to the reader as plain paragraphs.
    frame->target = nullptr;
    parser.setCaptureTarget(nullptr);
}

void HtmlCaptureState::closeParagraph(HtmlElementList* list)
{
    // An empty or already ended list gets no second end marker, so repeated calls are harmless.
    if (list != nullptr && !list->empty() && list->back()->type != HtmlElement::ParagraphEndHtmlType) {
        list->push_back(std::make_unique<HtmlElement>(HtmlElement::ParagraphEndHtmlType));
    }
}

void HtmlCaptureState::deliver(XHTMLParser& parser, HtmlElementList& events, HtmlElementList* destination)
{
    if (destination == nullptr) {
        parser.handleHtmlElements(events);
        return;
    }
    // The size is checked only before appending, so a destination holding 4095 events still takes
    // a whole delivery and may end above the bound.
    if (destination->size() >= MaxRecordedEvents) {
        // A full recording takes no more: the content is written as it is.
        parser.handleHtmlElements(events);
        return;
    }
    closeParagraph(destination);
    destination->reserve(destination->size() + events.size());
    for (std::unique_ptr<HtmlElement>& element : events) {
        destination->push_back(std::move(element));
    }
    events.clear();
}
