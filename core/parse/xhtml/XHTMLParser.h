#pragma once

#include "core/foundation/css/StyleSheetParser.h"
#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/ResumePoint.h"
#include "core/foundation/model/TextType.h"
#include "core/foundation/xml/XMLParser.h"
#include "core/parse/xhtml/HtmlCaptureState.h"
#include "core/parse/xhtml/HtmlElement.h"
#include "core/parse/xhtml/SelectorIndex.h"
#include "core/parse/xhtml/XHTMLReadingState.h"
#include "core/parse/xhtml/XHTMLTagAction.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class AppLogger;
class BookReader;
class FileService;

// Reads one XHTML content file (one block) and turns it, element by element,
// into calls on the pass's BookReader. For every element inside <body> it
// resolves the TextStyle (the chapter's <style> and linked sheets by exact
// selector texts, the element's style attribute, then its ancestors), records
// an anchor for an id, and runs the action of its tag. One parser per parse
// pass, fed the pass's content files one after another.
//
// White space in body text collapses to one space per run, also across the
// pieces expat splits a text node into and across inline elements; it is
// dropped at the start of a paragraph (or line break), and kept whole inside
// <pre>.
//
// While it reads a whole file it notes resume points (ResumePoint), one in
// every ResumePointSpacing bytes at most, where a later parse of the file may
// begin: that parse reads the file's head and the start tags open there with
// the reader replaying (writing nothing), then goes on from the point. A file
// the HTML parser reads has its points at cuts between that read's pieces,
// and a parse from one reads on as that read did.
class XHTMLParser : public XMLParser {
public:
    // One open element inside <body> (body included): its own style, which its
    // actions may change, its lower-case tag, where its start tag lies in the
    // file, and whether a resume point may lie inside it.
    struct StyleEntry {
        std::unique_ptr<TextStyle> style;
        std::string tag;
        std::uint64_t tagOffset = 0;
        std::uint32_t tagLength = 0;
        bool plain = true;
        // Its white-space, its own or inherited, keeps the text's line breaks
        // (pre, pre-wrap, pre-line).
        bool keepsLineBreaks = false;
    };

    // Colour given to a hyperlink that has none.
    static constexpr const char* LinkColor = "#034fcd";
    // Elements nested deeper inside <body> are read as if their tags were not
    // there: their text joins the enclosing element. Styles and selectors cost
    // time by depth for every element, so a hostile chapter of endlessly nested
    // tags must not make the parse quadratic; real books stay far below this.
    static constexpr std::size_t MaxNestingDepth = 100;
    // Bytes of a file between two resume points at least.
    static constexpr std::uint64_t ResumePointSpacing = 16 * 1024;

    // The reader must outlive the parser.
    XHTMLParser(BookReader* reader, bool debug);
    ~XHTMLParser() override;

    // Parses the content file fileName of the book; file names chapterPrefix +
    // fileName (for an EPUB the prefix is the archive path, the archive delimiter
    // and the package folder). Answers true: the block keeps what was read. A
    // file that is missing or unreadable leaves the block empty, and one that
    // breaks off at an XML error keeps the part before the error; both are
    // logged and described by getReadProblem(), which the pipeline adds to the
    // run's information text. A cancelled parse stops at the next event.
    // document: the file's bytes when the caller holds them, which are then
    // parsed instead of the file; null: the file is read. A chapter the XML
    // parser gives up on is read again from its start by the HTML parser.
    // resume: a point of this file to begin at (see the class comment); null
    // for the whole file.
    bool readFile(const FileService& file, const std::string& fileName, std::string chapterPrefix,
                  const std::string* document = nullptr, const ResumePoint* resume = nullptr);
    // The resume points of the last file read, when it was read whole and
    // without a problem, or read again whole by the HTML parser (then the
    // points of that read only: one noted by the XML parse before its error,
    // or in a file that breaks off, would not hold); false otherwise.
    bool takeResumePoints(std::vector<ResumePoint>& points);
    // Empty when the last readFile read its file completely; otherwise a short
    // line naming the file and the cause.
    const std::string& getReadProblem() const { return readProblem; }
    // After a chapter: forgets its style sheets and selector path.
    void clear();

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    void characterDataHandler(const char* text, std::size_t length) override;
    bool processNamespaces() const override;

    // ---- services for the tag actions ----

    BookReader& getReader() const { return *reader; }
    AppLogger* getLogger() const { return logger; }

    // The resolved style of the innermost open element: its own entry, then
    // inheritance from its ancestors (lengths of <body> are not inherited). A
    // font size of 0 or less becomes 1 em.
    std::unique_ptr<TextStyle> makeStyle() const;
    // Records address -> the current page of the reader's block; the last
    // record of an address wins.
    void recordAddressPageIndex(const std::string& address);

    std::vector<StyleEntry>& getStyleStack() { return styleStack; }
    // The innermost open element's own style; null outside <body>.
    TextStyle* getCurrentStyle() const { return styleStack.empty() ? nullptr : styleStack.back().style.get(); }

    XHTMLReadingState getReadingState() const { return readingState; }
    void setReadingState(XHTMLReadingState state) { readingState = state; }
    void setInBody(bool value) { inBody = value; }
    // Asks for the chapter's first image to be taken as the cover; the cover
    // search does not read this yet.
    void setMarkFirstImageAsCover() { markFirstImageAsCover = true; }
    void setPreformatted(bool value)
    {
        preformatted = value;
        preStart = value && !readingHtml;
    }
    // The last paragraph begun by an action was closed (also true from the
    // start of <body>); an image met then opens a paragraph of its own. Text and
    // runs met then go to the reader's implicit paragraph.
    bool isParagraphClosed() const { return paragraphClosed; }
    void setParagraphClosed(bool value) { paragraphClosed = value; }
    // Set by the table actions from a table's start to its end.
    bool isInTable() const { return inTable; }
    void setInTable(bool value) { inTable = value; }

    // Closes the open paragraph and begins one of kind with this paragraph
    // style (none when null); text that follows starts a fresh line. Writes to
    // the reader, never into a capture list.
    void beginTextParagraph(TextType kind, const TextStyle* style);
    // Closes the open paragraph; text that follows starts a fresh line.
    void endParagraph();
    // Leading white space of the next text is dropped (after a line break).
    void markLineStart() { atLineBoundary(); }
    // Text (not only white space) was written since the paragraph began or
    // the last line break.
    bool hasTextSinceLineStart() const { return textSinceLineStart; }
    // A line break, written right before the paragraph's next text or
    // picture, and not at all when the paragraph ends first (a break there
    // would add an empty line). The text after it starts a line.
    void breakLineBeforeNextText()
    {
        ++lineBreaksPending;
        lineStart = true;
        textSinceLineStart = false;
    }
    // Writes the line breaks waiting for the paragraph's next content.
    void writePendingLineBreaks();
    // Text the markup stands for but the file does not hold, written as the
    // body's text is (into the capture list while one records).
    void addImpliedText(const std::string& text)
    {
        addTextData(text);
        lineStart = false;
    }
    // Whether the open ruby brings brackets of its own for its readings (rp).
    bool rubyHasBrackets() const { return rubyBrackets; }
    void setRubyHasBrackets(bool value) { rubyBrackets = value; }

    // <style> handling: the text collected while reading a style element, the
    // state to go back to at its end, and the sheet it gave.
    std::string& getStyleText() { return styleText; }
    XHTMLReadingState getStateBeforeStyle() const { return stateBeforeStyle; }
    void setStateBeforeStyle(XHTMLReadingState state) { stateBeforeStyle = state; }
    // Adds the sheet of a <style> element's text. The same text in the same
    // folder as the last sheet parsed (books repeat one in every chapter)
    // reuses that parse.
    void addInlineStyleSheet(const std::string& css);
    // A sheet of the book model's style file cache (not owned).
    void addLinkedStyleMap(const StyleSheetParser::StyleMap* map);

    // Archive path, delimiter and the chapter's folder with its trailing "/";
    // empty for a file outside an archive.
    const std::string& getFilePathWithOutFileName() const { return filePathWithOutFileName; }
    // The chapter's address: its entry path inside the archive, or its whole
    // path outside one.
    const std::string& getCurrentFileNamePath() const { return currentFileNamePath; }

    // ---- captured content (list items and table cells) ----

    // The list that content is recorded into instead of being written, or null.
    // The list and table actions set it (through the parser's HtmlCaptureState);
    // setting it starts a fresh line.
    void setCaptureTarget(HtmlElementList* list);
    bool isCapturing() const { return captureTarget != nullptr; }
    // Records a run start of kind (a paragraph start of kind 51 first when the
    // list is empty); false when nothing is captured.
    bool startHtmlTagHandler(TextType kind, std::unique_ptr<TextStyle> style, HtmlElement::HtmlElementType type);
    // Records an end event (paragraph end or run end); false when nothing is
    // captured.
    bool endHtmlTagHandler(HtmlElement::HtmlElementType type);
    // Records a paragraph start of kind, closing a paragraph still open in the
    // list first; false when nothing is captured.
    bool startHtmlParagraph(TextType kind, std::unique_ptr<TextStyle> style);
    // Records a prepared run start, a paragraph start of kind 51 first when the
    // list is empty; false when nothing is captured.
    bool recordRunStart(std::unique_ptr<HtmlElement> element);
    // Appends a prepared event as it is; false when nothing is captured.
    bool recordElement(std::unique_ptr<HtmlElement> element);
    // Records text into list: appended to an open paragraph start or run, else
    // a new run of kind 25 (in a new paragraph of kind 51 when none is open).
    void addTextDataToElement(const std::string& text, HtmlElementList& list);
    // Writes the recorded events into the reader and empties the list.
    void handleHtmlElements(HtmlElementList& list);

    // ---- tag table ----

    // Sets the action of a lower-case tag name.
    void addAction(const std::string& name, std::unique_ptr<XHTMLTagAction> action);

private:
    // A paragraph boundary or a line break: a line starts.
    void atLineBoundary()
    {
        lineStart = true;
        textSinceLineStart = false;
        lineBreaksPending = 0;
    }
    // Writes a line break run, as <br/> does.
    void writeLineBreak();
    void fillTagTable();
    // The action of a lower-case tag name, or null.
    XHTMLTagAction* findAction(std::string_view tag) const;
    void resetChapterState();
    // After an XML error: the chapter begins again in the block and is read
    // by the HTML parser into the same handlers; false when it cannot be.
    bool recoverAsHtml(const FileService& file, const std::string* document);
    // Looks the element up by each of its selector texts in turn and fills
    // style from the rule found for each.
    void makeTagStyle(const std::string& tag, const char* id, const char* classes, TextStyle& style);
    // Brings the selector index up to the chapter's sheets.
    void updateSelectorIndex();
    // Collapses white space of one piece of body text into collapsed.
    void collapseWhiteSpace(const char* text, std::size_t length);
    void addTextData(const std::string& text);
    // True (after interrupting the read) when the book's parse was cancelled
    // or the reader has taken all it is to take.
    bool checkOver();
    // Notes a resume point at the start tag of tag, when one may lie there;
    // in a file read as HTML only at a cut of that read.
    void noteResumePoint(const std::string& tag, std::optional<ResumePoint> cut);
    // The file's bytes: document when given, else those read into bytes;
    // null when the file cannot be read.
    static const std::string* documentText(const FileService& file, const std::string* document,
                                           std::string& bytes);
    // Reads the file as HTML from a point its HTML read noted; false when
    // the point is none of that read's.
    bool resumeAsHtml(const std::string& text, const ResumePoint& resume);
    // Whether a resume point may lie at an element of tag, and inside one.
    static bool beginsResumableParagraph(const std::string& tag);
    bool isPlainContainer(const std::string& tag) const;
    // An element a browser never shows whatever its style: a script, a
    // template, one with the hidden attribute.
    static bool hidesContent(const std::string& tag, const char** attributes);
    // The direction <html> gives what it holds: its style attribute, its
    // sheets' rules by tag, then its dir attribute.
    void resolveDocumentDirection();
    // Adds the text with its white space collapsed.
    void addCollapsed(const char* text, std::size_t length);
    // Adds each line of the text as text of its own (collapsed when asked), a
    // pending line break between them, so the newline that ends the paragraph
    // adds none.
    void addLines(std::string_view text, bool collapse);

    BookReader* reader;
    const bool debug;
    AppLogger* logger;
    // Before the tag table: the list and table actions refer to it.
    std::unique_ptr<HtmlCaptureState> captureState;
    std::unordered_map<std::string, std::unique_ptr<XHTMLTagAction>> tagTable;
    // The table again, filed by the low bits of a name's first byte: an
    // element finds its action by comparing a few short names, without
    // hashing its tag.
    static constexpr std::size_t ActionBuckets = 32;
    std::vector<std::pair<std::string, XHTMLTagAction*>> actionIndex[ActionBuckets];

    // Linked sheets in the order of their last link, each once: a chapter
    // linking one sheet many times costs no more lookups than linking it once.
    std::vector<const StyleSheetParser::StyleMap*> linkedStyleMaps;
    // The chapter's <style> sheets merged, a later sheet's selector replacing
    // an earlier one's: one lookup whatever their number.
    StyleSheetParser::StyleMap inlineStyles;
    std::vector<std::shared_ptr<StyleSheetParser::StyleList>> inlineStyleLists;
    // The last <style> sheet parsed, kept across chapters: its text, folder and result.
    struct ParsedSheet {
        std::string css;
        std::string directory;
        StyleSheetParser::StyleMap map;
        std::shared_ptr<StyleSheetParser::StyleList> styles;
    };
    std::unique_ptr<ParsedSheet> lastInlineSheet;
    // Both kinds of sheets merged. It stays built across chapters: the next
    // chapter linking the same sheets and having no <style> reuses it.
    SelectorIndex selectorIndex;
    // The sheets the index holds; indexCurrent is false until the index was
    // brought up to this chapter's sheets.
    std::vector<const StyleSheetParser::StyleMap*> indexedLinks;
    bool indexHasInline = false;
    bool indexCurrent = false;
    // Reused for the selector texts an element is looked up by, and for the
    // address of an element's id.
    std::string selectorText;
    std::string anchorText;
    // The chapter's language (lang or xml:lang of <html>), else the book's.
    std::string documentLanguage;
    // <html>'s inline style and dir attribute code until <body> resolves
    // them into the direction code it gives all it holds.
    std::unique_ptr<TextStyle> rootStyle;
    int rootDirAttribute = 0;
    int documentDirection = 0;
    // One text per open element inside <body> but body: tag, or tag "." class.
    std::vector<std::string> selectorPath;
    std::vector<StyleEntry> styleStack;
    // Open elements beyond MaxNestingDepth, passed over.
    std::size_t ignoredDepth = 0;
    // A hidden element (display none, or hidesContent) and the elements open
    // in it, whose content is left out.
    std::size_t hiddenDepth = 0;
    // Open elements inside <body> that no resume point may lie in.
    std::size_t unplainDepth = 0;
    // A sheet came inside <body>: no resume point after it.
    bool sheetInBody = false;
    std::uint64_t bodyEnd = 0;
    std::vector<ResumePoint> resumePoints;
    // The point noted at the element being started, completed once its
    // action has begun its paragraph.
    bool pointPending = false;
    bool noting = false;
    // While resuming: the point, and where its element lies in the bytes read.
    const ResumePoint* resumeFrom = nullptr;
    long long resumeOffset = 0;
    // The file is read by the HTML parser (the XML parse's offsets mean
    // nothing then), that read went to its end, and the cut it told of
    // before the next element.
    bool readingHtml = false;
    bool htmlReadWhole = false;
    std::optional<ResumePoint> cutAhead;

    std::string chapterPrefix;
    std::string filePathWithOutFileName;
    std::string currentFileNamePath;
    std::string readProblem;

    XHTMLReadingState readingState = XHTML_READ_NOTHING;
    XHTMLReadingState stateBeforeStyle = XHTML_READ_NOTHING;
    bool inBody = false;
    bool markFirstImageAsCover = false;
    bool preformatted = false;
    // A <pre> began and nothing followed its start tag yet: a line feed right
    // there only ends the tag's line and is no text (as in HTML; the HTML read
    // drops it itself).
    bool preStart = false;
    bool rubyBrackets = false;
    bool inTable = false;
    bool paragraphClosed = true;
    // Nothing but white space was written since the last paragraph boundary or
    // line break; also true after text that ended in a space.
    bool lineStart = true;
    bool textSinceLineStart = false;
    int lineBreaksPending = 0;
    std::string styleText;
    // Reused for each piece of collapsed text.
    std::string collapsed;
    HtmlElementList* captureTarget = nullptr;
};
