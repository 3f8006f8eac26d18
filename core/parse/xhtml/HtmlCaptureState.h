#pragma once

#include "core/foundation/model/TextType.h"
#include "core/parse/xhtml/HtmlElement.h"
#include "core/parse/xhtml/HtmlTable.h"
#include "core/parse/xhtml/TableService.h"

#include <memory>
#include <string>
#include <vector>

class BookReader;
class XHTMLParser;

// The parser's state of open lists and tables and of the recording of their
// items and cells. Every list, item, table, row, cell and caption element
// pushes one frame at its start and pops it at its end, so lists and tables
// may nest in each other in any order without losing content:
// - content is recorded into the innermost open item or cell: the parser's
//   capture target always follows the top frame;
// - a finished item goes into the recording that encloses its list (a cell, or
//   an item of an outer list), or to the reader when there is none;
// - only one table at a time is laid out as a table; a table met inside it
//   (in a cell, at any depth) only separates paragraphs of the recording it is
//   in, so the cells of the enclosing row keep all their content.
//
// The parser owns one, made with its reader, hands it to its list and table
// actions, and calls reset() before each content file.
class HtmlCaptureState {
public:
    enum FrameKind { ListFrame, ItemFrame, TableFrame, RowFrame, CellFrame, CaptionFrame };

    // Most events one item or one laid-out row records before it is written,
    // far above what any real item or row holds. Past it an item writes what
    // it has and goes on recording afresh; the rest of a row's cell goes to
    // the reader as plain paragraphs. A hostile item or row then costs time
    // and memory in proportion to its text, not to its size squared.
    static constexpr std::size_t MaxRecordedEvents = 4096;
    // Cells one row lays out; later cells of the row are plain paragraphs.
    static constexpr std::size_t MaxRowCells = 512;

    struct Frame {
        explicit Frame(FrameKind kind) : kind(kind) {}

        FrameKind kind;
        // Table, row, cell or caption written as such; otherwise the element only
        // ends the paragraph of the recording it is in, at its start and end.
        bool laidOut = false;
        // Where content goes while this frame is the top one; null: to the reader.
        HtmlElementList* target = nullptr;
        // List: the recording of its current item; item outside any list: its own.
        std::unique_ptr<HtmlElementList> events;
        // List: kind (60 ol, 61 ul), type attribute and the last item number.
        TextType listKind = 0;
        std::string listType;
        int counter = 0;
        // Item: the index of its list's frame (-1 outside any list), where its
        // content goes when complete (null: the reader), and whether its first
        // part, with marker and number, has been written already.
        int listFrame = -1;
        HtmlElementList* destination = nullptr;
        bool continued = false;
        // Laid-out table, or a laid-out row outside any table: its own table.
        std::unique_ptr<HtmlTable> table;
        // Laid-out row: the table whose row it is.
        HtmlTable* rowTable = nullptr;
    };

    // The reader must outlive the state.
    explicit HtmlCaptureState(BookReader& reader);
    ~HtmlCaptureState();
    HtmlCaptureState(const HtmlCaptureState&) = delete;
    HtmlCaptureState& operator=(const HtmlCaptureState&) = delete;

    // Forgets every open list, table and recording (a file that broke off
    // inside one leaves them open).
    void reset();

    TableService& getTableService() { return tableService; }

    // Pushes a frame and makes its target the parser's capture target.
    void push(XHTMLParser& parser, std::unique_ptr<Frame> frame);
    // Pops the top frame when it is of this kind (null otherwise: an end
    // without its start) and hands the capture target to the frame below.
    std::unique_ptr<Frame> pop(XHTMLParser& parser, FrameKind kind);
    // For a table, row, cell or caption that is not laid out: it only ends the
    // paragraph of the recording it is in, at its start and at its end.
    void pushSeparator(XHTMLParser& parser, FrameKind kind);
    // Pops the top frame of this kind and answers it when it is laid out; a
    // separator ends its paragraph and null is answered.
    std::unique_ptr<Frame> popLaidOut(XHTMLParser& parser, FrameKind kind);
    Frame* top() const { return frames.empty() ? nullptr : frames.back().get(); }
    Frame& at(int index) const { return *frames[static_cast<std::size_t>(index)]; }
    int size() const { return static_cast<int>(frames.size()); }
    // The recording content goes to now; null: the reader.
    HtmlElementList* target() const { return frames.empty() ? nullptr : frames.back()->target; }

    // Number of open lists.
    int listDepth() const { return lists; }
    // A table (or a row outside a table) is being laid out.
    bool isLayingOutTable() const { return laidOutTables > 0; }
    // Numbers the items met outside any list.
    int& getOrphanCounter() { return orphanCounter; }

    // Called by the parser after each event it records: applies the bounds above.
    void recorded(XHTMLParser& parser);
    // A laid-out row starts: its recording count starts at 0.
    void startRow() { rowEvents = 0; }
    // Whether a laid-out row with these cells takes no further cell.
    bool rowFull(std::size_t cells) const { return cells >= MaxRowCells || rowEvents >= MaxRecordedEvents; }

    // Ends the open paragraph of a recording, so what follows starts a new one.
    static void closeParagraph(HtmlElementList* list);
    // Hands complete content on: appended to destination, or written to the
    // reader when destination is null. events is left empty.
    static void deliver(XHTMLParser& parser, HtmlElementList& events, HtmlElementList* destination);

private:
    std::vector<std::unique_ptr<Frame>> frames;
    TableService tableService;
    int lists = 0;
    int laidOutTables = 0;
    int orphanCounter = 0;
    // Events recorded since the laid-out row started, over all its cells.
    std::size_t rowEvents = 0;
};
