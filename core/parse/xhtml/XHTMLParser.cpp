/*
 * Turns the start tags, end tags and text of one chapter into paragraphs, styled runs and link
 * addresses for a BookReader. A read resets the chapter state, picks its source (whole file, given
 * text, or a resume point), and drives three handlers that keep a stack of open elements and pass
 * each tag to the action registered for it. Styles come from the sheets gathered so far, so they
 * are worked out as an element opens. While a capture target is set, output goes to an element
 * list, which is replayed to the reader later. An XML error in a whole read leads to a second read
 * as HTML through the same handlers.
 */
#include "core/parse/xhtml/XHTMLParser.h"

#include "core/foundation/css/StyleSheetSingleStyleParser.h"
#include "core/foundation/io/FSManager.h"
#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/io/SplicedInputStream.h"
#include "core/foundation/io/StringInputStream.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/text/DocumentEncoding.h"
#include "core/foundation/text/Hyphenation.h"
#include "core/foundation/text/StringService.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/foundation/xml/MiscUtil.h"
#include "core/parse/page/BookReader.h"
#include "core/parse/page/PageService.h"
#include "core/parse/style/CSSService.h"
#include "core/parse/xhtml/HtmlTreeReader.h"
#include "core/parse/xhtml/XHTMLTagBRAction.h"
#include "core/parse/xhtml/XHTMLTagBlockAction.h"
#include "core/parse/xhtml/XHTMLTagBodyAction.h"
#include "core/parse/xhtml/XHTMLTagBoldAction.h"
#include "core/parse/xhtml/XHTMLTagCaptionAction.h"
#include "core/parse/xhtml/XHTMLTagCodeAction.h"
#include "core/parse/xhtml/XHTMLTagControlAction.h"
#include "core/parse/xhtml/XHTMLTagFontAction.h"
#include "core/parse/xhtml/XHTMLTagHRAction.h"
#include "core/parse/xhtml/XHTMLTagHeadAction.h"
#include "core/parse/xhtml/XHTMLTagImageAction.h"
#include "core/parse/xhtml/XHTMLTagItemAction.h"
#include "core/parse/xhtml/XHTMLTagItalcAction.h"
#include "core/parse/xhtml/XHTMLTagLinkAction.h"
#include "core/parse/xhtml/XHTMLTagListAction.h"
#include "core/parse/xhtml/XHTMLTagParagraphAction.h"
#include "core/parse/xhtml/XHTMLTagPreAction.h"
#include "core/parse/xhtml/XHTMLTagRubyReadingAction.h"
#include "core/parse/xhtml/XHTMLTagSpanAction.h"
#include "core/parse/xhtml/XHTMLTagStyleAction.h"
#include "core/parse/xhtml/XHTMLTagTDAction.h"
#include "core/parse/xhtml/XHTMLTagTRAction.h"
#include "core/parse/xhtml/XHTMLTagTableAction.h"
#include "core/parse/xhtml/XHTMLTag_A_Action.h"
#include "core/parse/xhtml/XHTMLTag_UPDOWNText_Action.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

namespace {

const char* const Tag = "XHTMLParser";
// Compared by length first: most tags are not "body".
constexpr std::string_view BodyTag = "body";
constexpr std::string_view HtmlTag = "html";

// Compares ASCII bytes alone. The bytes of a multi-byte UTF-8 character are 0x80 or higher and
// never match, so a no-break space (C2 A0) counts as text and is not collapsed.
bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Changes A to Z alone and without regard to the locale, so UTF-8 bytes in a name pass through
// unchanged. What out held before is replaced.
void lowerAscii(const char* name, std::string& out)
{
    out.assign(name);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
}

} // namespace

XHTMLParser::XHTMLParser(BookReader* reader, bool debug)
    : reader(reader),
      debug(debug),
      logger(LogInstanceProducer::Instance()->create()),
      captureState(std::make_unique<HtmlCaptureState>(*reader))
{
    // A cancel also stops a chapter inside one long token, between pieces.
    watchCancel(reader->getBookModel()->overFlag());
    // Has to follow the creation of captureState, which is dereferenced while the list and table
    // actions are built.
    fillTagTable();
}

XHTMLParser::~XHTMLParser() = default;

// Tags are registered in lower case, the form the handlers look them up in. Tags that share an
// action class are told apart by the number given to the action: strong gets 18 and b gets 28.
void XHTMLParser::fillTagTable()
{
    addAction("body", std::make_unique<XHTMLTagBodyAction>());
    addAction("link", std::make_unique<XHTMLTagLinkAction>());
    addAction("style", std::make_unique<XHTMLTagStyleAction>());

    addAction("p", std::make_unique<XHTMLTagParagraphAction>(51));
    addAction("blockquote", std::make_unique<XHTMLTagParagraphAction>(54));
    addAction("figcaption", std::make_unique<XHTMLTagParagraphAction>(51));
    addAction("div", std::make_unique<XHTMLTagParagraphAction>(51));
    const char* const headings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
    // Heading numbers run on from FirstKind: h1 gets FirstKind itself and h6 gets FirstKind + 5.
    for (int level = 0; level < 6; ++level) {
        addAction(headings[level], std::make_unique<XHTMLTagHeadAction>(XHTMLTagHeadAction::FirstKind + level));
    }
    addAction("br", std::make_unique<XHTMLTagBRAction>());
    for (std::string_view block : XHTMLTagBlockAction::Tags) {
        addAction(std::string(block), std::make_unique<XHTMLTagBlockAction>());
    }
    addAction("hr", std::make_unique<XHTMLTagHRAction>(75));
    addAction("span", std::make_unique<XHTMLTagSpanAction>(25));
    addAction("strike", std::make_unique<XHTMLTagSpanAction>(16));
    addAction("a", std::make_unique<XHTMLTag_A_Action>());
    addAction("img", std::make_unique<XHTMLTagImageAction>());
    addAction("image", std::make_unique<XHTMLTagImageAction>());
    addAction("sup", std::make_unique<XHTMLTag_UPDOWNText_Action>(19));
    addAction("sub", std::make_unique<XHTMLTag_UPDOWNText_Action>(20));
    addAction("pre", std::make_unique<XHTMLTagPreAction>());
    addAction("strong", std::make_unique<XHTMLTagBoldAction>(18));
    addAction("b", std::make_unique<XHTMLTagBoldAction>(28));
    addAction("i", std::make_unique<XHTMLTagItalcAction>(27));
    addAction("em", std::make_unique<XHTMLTagItalcAction>(17));
    addAction("font", std::make_unique<XHTMLTagFontAction>(21));
    addAction("code", std::make_unique<XHTMLTagCodeAction>(21));
    addAction("tt", std::make_unique<XHTMLTagCodeAction>(21));
    addAction("kbd", std::make_unique<XHTMLTagCodeAction>(21));
    addAction("ruby", std::make_unique<XHTMLTagRubyReadingAction>(XHTMLTagRubyReadingAction::Ruby));
    addAction("rp", std::make_unique<XHTMLTagRubyReadingAction>(XHTMLTagRubyReadingAction::Bracket));
    addAction("rt", std::make_unique<XHTMLTagRubyReadingAction>(XHTMLTagRubyReadingAction::Reading));

    // The list and table actions are handed one and the same capture state, the one that
    // resetChapterState empties between chapters.
    HtmlCaptureState& state = *captureState;
    addAction("ol", std::make_unique<XHTMLTagListAction>(60, state));
    addAction("ul", std::make_unique<XHTMLTagListAction>(61, state));
    addAction("li", std::make_unique<XHTMLTagItemAction>(65, state));
    addAction("table", std::make_unique<XHTMLTagTableAction>(80, state));
    addAction("caption", std::make_unique<XHTMLTagCaptionAction>(84, state));
    addAction("tr", std::make_unique<XHTMLTagTRAction>(82, state));
    addAction("th", std::make_unique<XHTMLTagTDAction>(81, state));
    addAction("td", std::make_unique<XHTMLTagTDAction>(83, state));
}

namespace {

// Picks a bucket by the first byte of the name, with bucket 0 for an empty name. The cast matters:
// a byte of 0x80 or more could be negative as a plain char and give an index outside the array.
std::size_t actionBucket(std::string_view name, std::size_t buckets)
{
    return name.empty() ? 0 : static_cast<unsigned char>(name[0]) % buckets;
}

} // namespace

// tagTable owns the action, while actionIndex holds a bare pointer to it for the lookup. Both have
// to change together.
void XHTMLParser::addAction(const std::string& name, std::unique_ptr<XHTMLTagAction> action)
{
    XHTMLTagAction* const added = action.get();
    tagTable[name] = std::move(action);
    auto& bucket = actionIndex[actionBucket(name, ActionBuckets)];
    // Registering a name again has just destroyed the earlier action in tagTable, so its index
    // entry must be pointed at the new one or it would dangle.
    for (auto& entry : bucket) {
        if (entry.first == name) {
            entry.second = added;
            return;
        }
    }
    bucket.emplace_back(name, added);
}

// Expects a lower-case tag. Names with the same first letter, such as table, td, th and tr, land
// in one bucket, so the whole name is compared. Null means that no action is registered; callers
// then go on without one.
XHTMLTagAction* XHTMLParser::findAction(std::string_view tag) const
{
    for (const auto& entry : actionIndex[actionBucket(tag, ActionBuckets)]) {
        if (entry.first == tag) {
            return entry.second;
        }
    }
    return nullptr;
}

bool XHTMLParser::processNamespaces() const
{
    return true;
}

// Runs before a chapter is read and again before its second read as HTML. A field that describes
// the chapter's progress has to be reset here, or it would leak into the next read. The flag
// noting is left alone on purpose: recoverAsHtml may clear it just before this call, and that must
// last.
void XHTMLParser::resetChapterState()
{
    // Also when the pipeline left a chapter without clear(): sheets never
    // reach another chapter.
    clear();
    readProblem.clear();
    preformatted = false;
    preStart = false;
    rubyBrackets = false;
    inBody = false;
    inTable = false;
    paragraphClosed = true;
    atLineBoundary();
    captureState->reset();
    captureTarget = nullptr;
    readingState = XHTML_READ_NOTHING;
    stateBeforeStyle = XHTML_READ_NOTHING;
    // Left over only when the previous file broke off inside <body>.
    styleStack.clear();
    ignoredDepth = 0;
    hiddenDepth = 0;
    unplainDepth = 0;
    sheetInBody = false;
    bodyEnd = 0;
    resumePoints.clear();
    pointPending = false;
    readingHtml = false;
    htmlReadWhole = false;
    cutAhead.reset();
    styleText.clear();
    // The book's language is the starting value; a lang on the html element replaces it later.
    documentLanguage = reader->getBookModel()->getLanguage();
    rootStyle.reset();
    rootDirAttribute = 0;
    documentDirection = 0;
}

// Reads one chapter into the reader. A document that is not null is the chapter's text and is read
// in place of the file. A resume that is not null starts the output at that point, and must stay
// valid until the call returns. The result is true even for a chapter that could not be read; what
// went wrong is kept in readProblem.
bool XHTMLParser::readFile(const FileService& file, const std::string& fileName, std::string chapterPrefix,
                           const std::string* document, const ResumePoint* resume)
{
    this->chapterPrefix = std::move(chapterPrefix);
    const std::string fullName = this->chapterPrefix + fileName;
    const std::string delimiter = FSManager::Instance()->fileNameDelimiter();
    const std::size_t last = StringService::findLastOf(fullName, delimiter);
    // Addresses are built from the last part of the path. With "/" as delimiter, prefix "OPS/" and
    // name "text/ch1.xhtml" give the address "ch1.xhtml". A name without a delimiter is used
    // whole.
    currentFileNamePath = last == std::string::npos ? fullName : fullName.substr(last + 1);
    filePathWithOutFileName = MiscUtil::htmlDirectoryPrefix(fullName);
    if (debug) {
        logger->print(Tag, "readFile : " + fullName);
        logger->print(Tag, "delimiter : " + delimiter);
        logger->print(Tag, "currentFileNamePath : " + currentFileNamePath);
        logger->print(Tag, "filePathWithOutFileName : " + filePathWithOutFileName);
    }

    resetChapterState();
    // Points are gathered only by a read from the file's start; a resumed read sees just part of
    // the chapter.
    noting = resume == nullptr;
    resumeFrom = resume;
    // What comes before the point was read by the file's whole parse.
    reader->setReplaying(resume != nullptr);
    // A name that is no file of the book (a spine entry naming a fragment of
    // another chapter, say) must not take that address from the real one.
    if (document != nullptr || file.exists()) {
        recordAddressPageIndex(currentFileNamePath);
    }

    if (debug) {
        logger->print(Tag, "start parse xhtml......");
    }
    bool read = false;
    if (resume != nullptr && resume->html) {
        // Read as the HTML read that noted the point read it from there.
        std::string bytes;
        const std::string* text = documentText(file, document, bytes);
        readingHtml = true;
        read = text != nullptr;
        // If the reader is still replaying after the read, no element start matched the point, so
        // nothing was put out. The state is switched off here so that it does not reach the next
        // chapter.
        if (read && (!resumeAsHtml(*text, *resume) || reader->isReplaying())) {
            reader->setReplaying(false);
            readProblem = "resume point not found in chapter : " + fileName;
        }
        resumeFrom = nullptr;
    } else if (resume != nullptr) {
        // The head up to the end of <body>'s start tag, the start tags open at
        // the point, then the file from the point on.
        std::unique_ptr<InputStream> source =
            document != nullptr ? std::make_unique<StringInputStream>(document->data(), document->size())
                                : file.inputStream();
        std::vector<std::pair<std::uint64_t, std::uint64_t>> kept{{0, resume->bodyEnd}};
        for (const auto& [offset, length] : resume->openTags) {
            kept.emplace_back(offset, length);
        }
        SplicedInputStream spliced(std::move(source), std::move(kept), resume->offset);
        // Event offsets count bytes of the spliced stream, not of the file. With bodyEnd 400, one
        // open tag of 20 bytes and a point at 70000, the kept part is 420 bytes long, so the
        // point's element is the first to start at offset 420 or later.
        resumeOffset = static_cast<long long>(spliced.keptBytes());
        read = readDocument(&spliced);
        if (reader->isReplaying()) {
            reader->setReplaying(false);
            readProblem = "resume point not found in chapter : " + fileName;
        }
        resumeFrom = nullptr;
    } else if (document != nullptr) {
        StringInputStream stream(document->data(), document->size());
        read = readDocument(&stream);
    } else {
        read = readDocument(file);
        if (!decodedDocument().empty()) {
            // Converted from another character set: offsets into the converted
            // text would not find their places in the file.
            noting = false;
            // A second read as HTML then starts from the converted text and not from the file's
            // bytes.
            document = &decodedDocument();
        }
    }
    if (!read) {
        readProblem = "unreadable chapter : " + fileName;
    } else if (!readingHtml && !isWellFormed()) {
        // The second read happens inside this condition, and only for a whole read that ended on
        // an error of its own: not one that was cancelled, stopped at the depth limit or resumed.
        // The second read clears readProblem as it resets the chapter, so the message has to be
        // assigned after it.
        readProblem = resume == nullptr && !isInterrupted() && !isCutAtDepth() && recoverAsHtml(file, document)
                          ? "chapter read again as HTML after an XML error : " + fileName
                          : "chapter cut short by an XML error : " + fileName;
    }
    if (!readProblem.empty()) {
        logger->print(Tag, readProblem);
    }
    return true;
}

// Hands the points over once, by moving them out. On false the caller's list is untouched. True
// with an empty list is a valid result, as for a chapter shorter than the spacing between points.
// A chapter successfully read again as HTML still carries a message in readProblem, which is why
// htmlReadWhole is asked first.
bool XHTMLParser::takeResumePoints(std::vector<ResumePoint>& points)
{
    // A file the HTML parser read again holds the points of that read only.
    const bool whole = htmlReadWhole || (readProblem.empty() && isWellFormed());
    if (!noting || !whole || isInterrupted()) {
        return false;
    }
    points = std::move(resumePoints);
    resumePoints.clear();
    return true;
}

bool XHTMLParser::beginsResumableParagraph(const std::string& tag)
{
    // Each of these begins its own paragraph at its start (outside lists and
    // tables), closing whatever paragraph came before.
    static const char* const tags[] = {"p", "div", "blockquote", "figcaption", "h1", "h2",
                                       "h3", "h4", "h5", "h6", "pre"};
    return std::any_of(std::begin(tags), std::end(tags), [&tag](const char* name) { return tag == name; });
}

// Tells whether a resumed parse can restore this element from its start tag alone. A p inside a
// div may hold a resume point, whereas one inside an a may not, since the link's action would have
// a run open at that place.
bool XHTMLParser::isPlainContainer(const std::string& tag) const
{
    // Elements without an action only style what they hold; the paragraph
    // elements' paragraph is closed by the next one that begins, and a
    // block's line breaks lie before its content and after it.
    return findAction(tag) == nullptr || tag == "p" || tag == "div" || tag == "blockquote" || tag == "figcaption" ||
           XHTMLTagBlockAction::serves(tag);
}

// The hidden attribute counts by its presence, whatever its value, even an empty one. A display of
// none is tested by the caller, which has the computed style.
bool XHTMLParser::hidesContent(const std::string& tag, const char** attributes)
{
    return tag == "script" || tag == "template" || attributeValue(attributes, "hidden") != nullptr;
}

// Records the place before the element as one where a later parse may begin, if nothing is open
// there that such a parse could not rebuild. It is called before the element is pushed, so the
// style stack holds just the ancestors.
void XHTMLParser::noteResumePoint(const std::string& tag, std::optional<ResumePoint> cut)
{
    // A resumed parse gets the head and the start tags of the open elements, nothing else. A sheet
    // met inside the body, an open list or table, preformatted text or an element that is not
    // plain would be lost to it, so no point is noted after or within these.
    if (!inBody || tag == BodyTag || readingState != XHTML_READ_BODY || ignoredDepth > 0 ||
        styleStack.size() >= MaxNestingDepth || unplainDepth > 0 || sheetInBody || preformatted || inTable ||
        captureTarget != nullptr || captureState->size() > 0 || !beginsResumableParagraph(tag)) {
        return;
    }
    // Read as HTML, only the read's cuts lie where a parse may begin; their
    // elements open are those of the style stack.
    if (readingHtml && (!cut || cut->openTags.size() + 1 != styleStack.size())) {
        // The stack has <body> on it and the cut's tags do not, hence the one added: a cut inside
        // a single div has one open tag while the stack has two entries.
        return;
    }
    const long long offset = cut ? static_cast<long long>(cut->offset) : eventOffset();
    // The distance is measured from the last point, or from the end of the <body> start tag for
    // the first one.
    const std::uint64_t previous = !resumePoints.empty() ? resumePoints.back().offset : cut ? cut->bodyEnd : bodyEnd;
    // A negative offset means the place is unknown. It is ruled out before the cast, which would
    // turn it into a huge number that passes the spacing test.
    if (offset < 0 || static_cast<std::uint64_t>(offset) < previous + ResumePointSpacing) {
        return;
    }
    ResumePoint point;
    if (cut) {
        point = std::move(*cut);
        point.html = true;
    } else {
        point.offset = static_cast<std::uint64_t>(offset);
        point.bodyEnd = bodyEnd;
        // The tags are listed outermost first, the order in which they must be read again. <body>
        // is left out because the kept head already ends with its start tag.
        for (const StyleEntry& entry : styleStack) {
            if (entry.tag != BodyTag) {
                point.openTags.emplace_back(entry.tagOffset, entry.tagLength);
            }
        }
    }
    // These counters are read before the element's action runs, so they describe the state a
    // resumed parse must start with. The paragraph index is not known yet: pointPending has
    // startElementHandler fill it in once the action has begun the paragraph.
    point.image = reader->getImageIndex();
    point.hyperlink = reader->getHyperlinkIndex();
    point.contentSeen = reader->getPageService()->isContentSeen();
    resumePoints.push_back(std::move(point));
    pointPending = true;
}

// Returns the given document, or else the file's content read into bytes, or null if the file
// cannot be opened. The result points at one of the caller's strings and lives no longer than they
// do. The content is appended, so bytes must come in empty. An empty file gives an empty string,
// not null.
const std::string* XHTMLParser::documentText(const FileService& file, const std::string* document,
                                             std::string& bytes)
{
    if (document != nullptr) {
        return document;
    }
    const std::unique_ptr<InputStream> stream = file.inputStream();
    if (!stream || !stream->open()) {
        return nullptr;
    }
    // Room for the whole entry up front: each doubling of a growing string
    // copies what it holds into memory not touched before.
    bytes.reserve(stream->sizeOfOpened());
    char buffer[1 << 16];
    for (std::size_t got; (got = stream->read(buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, got);
    }
    stream->close();
    return &bytes;
}

// Reads the whole chapter again as HTML after the XML parse failed. The steps that may refuse come
// before restartBlock, so when one of them does, the paragraphs from the XML parse remain and the
// chapter counts as cut short. The strings bytes and converted must outlive the read, since text
// points into one of them.
bool XHTMLParser::recoverAsHtml(const FileService& file, const std::string* document)
{
    std::string bytes;
    const std::string* text = documentText(file, document, bytes);
    // Not UTF-8, not even with a few stray bytes (which the HTML read passes
    // over): the character set its <meta> names, else the one its language's
    // older tools wrote. Its resume points would lie in the converted text,
    // so it notes none.
    std::string converted;
    if (text != nullptr && !UnicodeUtil::isUtf8String(*text) && !DocumentEncoding::mostlyUtf8(*text)) {
        std::string charset = DocumentEncoding::ofHtml(*text);
        if (charset.empty()) {
            charset = DocumentEncoding::ofLanguage(reader->getBookModel()->getLanguage());
        }
        // If the conversion fails, text still points at the unconverted bytes. Those are then read
        // as they are, and noting keeps its value because the offsets have not moved.
        if (DocumentEncoding::toUtf8(charset, *text, converted)) {
            text = &converted;
            noting = false;
        }
    }
    // What the XML parse gave before its error is read again from the start.
    if (text == nullptr || !HtmlTreeReader::fits(*text) || checkOver() || !reader->restartBlock()) {
        return false;
    }
    const std::string address = currentFileNamePath;
    resetChapterState();
    // Must follow the reset, which sets the flag to false.
    readingHtml = true;
    recordAddressPageIndex(address);
    // The callback leaves the cut in cutAhead, where the next startElementHandler call picks it up
    // as the place before its element.
    htmlReadWhole = HtmlTreeReader::read(*text, *this, [this](const ResumePoint& cut) { cutAhead = cut; });
    return htmlReadWhole;
}

// Goes on from a point noted by an earlier read as HTML. Cuts at other offsets are dropped, so
// during replay a cut being present is enough to tell startElementHandler that it has reached the
// point's element.
bool XHTMLParser::resumeAsHtml(const std::string& text, const ResumePoint& resume)
{
    // The element after the point's cut is the point's.
    return HtmlTreeReader::resume(text, *this, resume, [this, &resume](const ResumePoint& cut) {
        if (cut.offset == resume.offset) {
            cutAhead = cut;
        }
    });
}

// Lets go of the chapter's sheets and may be called more than once. The selector index, the list
// of links it was built from and the last parsed <style> stay, so that a following chapter with
// the same sheets can use them again.
void XHTMLParser::clear()
{
    inlineStyles.clear();
    inlineStyleLists.clear();
    linkedStyleMaps.clear();
    selectorPath.clear();
    // The index may point into the <style> sheets just released; it is
    // rebuilt before any use unless it held linked sheets only.
    indexCurrent = false;
}

// Stops the parse when the book was cancelled or the reader wants no more. A true result tells the
// handler to return at once. It is asked before an action runs and again after it, since the
// output of the action may be what made the reader stop.
bool XHTMLParser::checkOver()
{
    if (reader->getBookModel()->getOver() || reader->isStopped()) {
        interrupt();
        return true;
    }
    return false;
}

// Computes the element's style, records its address, pushes it and then runs its action. Inside
// <body> each start is counted in exactly one place, ignoredDepth, hiddenDepth or the style stack,
// and endElementHandler undoes that same one. A new early return has to keep this balance.
void XHTMLParser::startElementHandler(const char* name, const char** attributes)
{
    std::string tag;
    lowerAscii(name, tag);
    // A tag that comes before the first text of a pre ends the chance to drop the line feed at its
    // start.
    preStart = false;
    if (debug) {
        logger->print(Tag, "-----------------------------startElementHandler tag =>  " + tag);
    }
    // A cut of the HTML read lies before this element.
    std::optional<ResumePoint> cut = std::move(cutAhead);
    // Moving from an optional leaves it engaged with an emptied value, so without the reset the
    // next element would seem to have a cut too.
    cutAhead.reset();
    if (resumeFrom != nullptr && reader->isReplaying() &&
        (readingHtml ? cut.has_value() : eventOffset() >= resumeOffset)) {
        // The point's element: from here on the file is read as its whole parse read it.
        reader->resumeAt(*resumeFrom);
    }
    if (tag == BodyTag) {
        inBody = true;
        if (eventOffset() >= 0) {
            // The end of the start tag: a tag at offset 380 that is 6 bytes long gives 386. Resume
            // points use it as the length of the head to keep.
            bodyEnd = static_cast<std::uint64_t>(eventOffset() + eventLength());
        }
    }
    // xml:lang goes before lang, but an empty xml:lang does not hide a lang that has a value.
    const char* language = attributeValue(attributes, "xml:lang");
    if (language == nullptr || *language == '\0') {
        language = attributeValue(attributes, "lang");
    }
    if (language != nullptr && *language != '\0' && tag == HtmlTag) {
        documentLanguage = language;
    }
    if (tag == HtmlTag) {
        // Its sheets are not read yet: its rules are looked up at <body>.
        const char* style = attributeValue(attributes, "style");
        // Stays null when the element has no style attribute; resolveDocumentDirection then starts
        // from an empty style.
        rootStyle = style != nullptr ? StyleSheetSingleStyleParser::parseSingleEntry(style) : nullptr;
        rootDirAttribute = TextStyle::getDirAttribute(attributeValue(attributes, "dir"));
    }
    // Elements beyond the depth limit are merely counted, so their tags have no effect. Their text
    // is still read and takes the style of the deepest element on the stack.
    if (inBody && (ignoredDepth > 0 || styleStack.size() >= MaxNestingDepth)) {
        ++ignoredDepth;
        return;
    }
    // Counting the children is what finds the right end tag: for a hidden div holding one p the
    // depth goes 1, 2, 1, 0.
    if (inBody && hiddenDepth > 0) {
        ++hiddenDepth;
        return;
    }
    const char* id = nullptr;
    const char* classes = nullptr;
    std::unique_ptr<TextStyle> own;
    if (inBody) {
        id = attributeValue(attributes, "id");
        classes = attributeValue(attributes, "class");
        const char* style = attributeValue(attributes, "style");
        // The style attribute is parsed first and the sheets then fill in what it leaves unset, so
        // the element's own values win. The stack still holds just the ancestors here, as the
        // descendant selectors need.
        own = style != nullptr ? StyleSheetSingleStyleParser::parseSingleEntry(style) : std::make_unique<TextStyle>();
        makeTagStyle(tag, id, classes, *own);
        // dir counts as a rule of the element's own below every sheet's.
        if (own->direction == 0) {
            own->direction = TextStyle::getDirAttribute(attributeValue(attributes, "dir"));
        }
        if (tag == BodyTag) {
            resolveDocumentDirection();
        }
        // <body> itself is exempt, so a display of none on it does not hide the chapter. The
        // return comes before both pushes, and the matching end tag pops nothing.
        if (tag != BodyTag && (own->display == TextStyle::DisplayNone || hidesContent(tag, attributes))) {
            // Nothing of it shows: no text, picture, link target or resume point.
            ++hiddenDepth;
            return;
        }
    }
    // Placed before the element's address and stack entry are made, because a parse that resumes
    // at the point reads this same element again from its start tag.
    if (noting) {
        noteResumePoint(tag, std::move(cut));
    }
    if (inBody) {
        // Older books mark their link targets with <a name>, which a
        // fragment names as it would an id.
        const char* anchor = id != nullptr || tag != "a" ? id : attributeValue(attributes, "name");
        if (anchor != nullptr && *anchor != '\0') {
            // With the file address "ch1.xhtml" and the id "n1" the recorded address is
            // "ch1.xhtml#n1". anchorText is a buffer that is reused from call to call.
            recordAddressPageIndex(anchorText.assign(currentFileNamePath).append("#").append(anchor));
        }
        if (language != nullptr && *language != '\0') {
            own->language = language;
        }
        // Comes after the lang attribute was applied and overrides it: a code element marked as
        // German gets no hyphens either.
        if (tag == "code" || tag == "kbd" || tag == "samp" || tag == "pre" || tag == "tt") {
            // Code and what a reader types or sees a program print: no
            // language's hyphens, which a reader who copies it would type.
            own->language = Hyphenation::NoLanguage;
        }
        if (tag != BodyTag) {
            // The entry is the tag with its whole class text, such as "div.box". <body> has no
            // entry here although it has one on the style stack, so the end handler must leave it
            // out as well.
            std::string& entry = selectorPath.emplace_back(tag);
            if (classes != nullptr) {
                entry.append(".").append(classes);
            }
        }
        const bool plain = tag == BodyTag || isPlainContainer(tag);
        unplainDepth += plain ? 0 : 1;
        const long long offset = eventOffset();
        // white-space is inherited: the nearest element that says decides.
        const bool keepsLineBreaks = own->whiteSpace != 0 ? TextStyle::keepsLineBreaks(own->whiteSpace)
                                                          : !styleStack.empty() && styleStack.back().keepsLineBreaks;
        // own is moved away here, so what depends on it, such as keepsLineBreaks, is worked out
        // before. An unknown offset is stored as 0. That value reaches no resume point, because
        // noteResumePoint refuses a negative offset.
        styleStack.push_back(StyleEntry{std::move(own), tag, offset >= 0 ? static_cast<std::uint64_t>(offset) : 0,
                                        static_cast<std::uint32_t>(std::max(eventLength(), 0)), plain,
                                        keepsLineBreaks});
    }
    if (checkOver()) {
        return;
    }
    // Runs after the push, so makeStyle called from the action includes the element's own style.
    // The reading state decides whether the action may run, and it is asked at the start and the
    // end separately.
    XHTMLTagAction* const action = findAction(tag);
    if (action != nullptr && action->isEnabled(readingState)) {
        action->doAtStart(*this, attributes);
        checkOver();
    }
    if (pointPending) {
        // The paragraph the element began.
        resumePoints.back().paragraph = reader->getParagraphIndex();
        pointPending = false;
    }
}

// Undoes what the start did, in the same order of tests. The pops go by count and not by name,
// which relies on the parse delivering properly nested elements.
void XHTMLParser::endElementHandler(const char* name)
{
    if (ignoredDepth > 0) {
        --ignoredDepth;
        return;
    }
    if (hiddenDepth > 0) {
        --hiddenDepth;
        return;
    }
    std::string tag;
    lowerAscii(name, tag);
    if (inBody) {
        if (tag != BodyTag && !selectorPath.empty()) {
            selectorPath.pop_back();
        }
        if (debug) {
            logger->print(Tag, "-----------------------------endElementHandler tag =>  " + tag);
        }
        if (!styleStack.empty()) {
            // The flag stored at the start is used here, so the count returns to its former value
            // without judging the tag again.
            unplainDepth -= styleStack.back().plain ? 0 : 1;
            styleStack.pop_back();
        }
    }
    if (tag == BodyTag) {
        inBody = false;
    }
    if (checkOver()) {
        return;
    }
    // The element is already off the stack, so makeStyle called from the end action gives the
    // style of its parent.
    XHTMLTagAction* const action = findAction(tag);
    if (action != nullptr && action->isEnabled(readingState)) {
        action->doAtEnd(*this);
        checkOver();
    }
}

// Sends text where the reading state wants it: sheet text is gathered until its element ends, body
// text goes on to the reader or the capture list, and text in other states is dropped. One text
// may come in several pieces, so nothing here may assume that it sees all of it.
void XHTMLParser::characterDataHandler(const char* text, std::size_t length)
{
    if (hiddenDepth > 0 || checkOver()) {
        return;
    }
    if (readingState == XHTML_READ_STYLE) {
        styleText.append(text, length);
    } else if (readingState == XHTML_READ_BODY) {
        // Such an element turns its line feeds into breaks itself. Text inside a pre takes the
        // other way, since collapseWhiteSpace leaves it as it is.
        if (!preformatted && !styleStack.empty() && styleStack.back().keepsLineBreaks) {
            // Spaces still collapse.
            addLines(std::string_view(text, length), true);
            return;
        }
        addCollapsed(text, length);
    }
}

// Text that collapses to nothing, such as the indentation at the start of a line, is not passed on
// and so opens no paragraph.
void XHTMLParser::addCollapsed(const char* text, std::size_t length)
{
    collapseWhiteSpace(text, length);
    if (!collapsed.empty()) {
        addTextData(collapsed);
    }
}

// Sends each line on its own and asks for a break at each line feed: "a\nb" gives a, a break, b.
// The break is held back until text other than spaces follows, so a line feed at the very end
// leaves no empty line by itself.
void XHTMLParser::addLines(std::string_view text, bool collapse)
{
    for (std::size_t start = 0;;) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        if (collapse) {
            addCollapsed(text.data() + start, end - start);
        } else if (end > start) {
            addTextData(std::string(text.substr(start, end - start)));
        }
        if (end == text.size()) {
            return;
        }
        breakLineBeforeNextText();
        start = end + 1;
    }
}

// Leaves the result in the buffer collapsed, which the next call overwrites. lineStart carries
// over between calls and is also set after a space was written: the pieces "a " and " b" give "a "
// and "b", one space in all.
void XHTMLParser::collapseWhiteSpace(const char* text, std::size_t length)
{
    if (preformatted) {
        // The line feed directly after the start tag of a pre is not part of its text. Only the
        // first one goes; a second one is kept.
        if (preStart && length > 0 && *text == '\n') {
            ++text;
            --length;
        }
        preStart = false;
        collapsed.assign(text, length);
        lineStart = false;
        return;
    }
    // At most length bytes come out: written in place, cut to size after.
    collapsed.resize(length);
    char* const begin = &collapsed[0];
    char* out = begin;
    bool atLineStart = lineStart;
    // Other characters are copied; each run of white space gives one space
    // unless a line starts there.
    const char* const end = text + length;
    while (text != end) {
        // Eight bytes at a time while none is a space or a control byte,
        // as in most text.
        if (end - text >= 8) {
            // Copied with memcpy because text may lie at an address that a direct 64-bit read does
            // not allow.
            std::uint64_t word;
            std::memcpy(&word, text, 8);
            constexpr std::uint64_t Ones = 0x0101010101010101ULL;
            // The result is not zero if some byte is below 0x21. A space, 0x20 - 0x21, wraps to
            // 0xFF and sets the high bit, while "a", 0x61 - 0x21 = 0x40, does not; ~word rules out
            // bytes of 0x80 and above, so UTF-8 text stays on this path. A borrow can flag a
            // neighbouring byte too, but only next to a real hit, and a hit just means that bytes
            // are handled singly.
            if (((word - 0x21 * Ones) & ~word & 0x80 * Ones) == 0) {
                std::memcpy(out, text, 8);
                out += 8;
                text += 8;
                atLineStart = false;
                continue;
            }
        }
        if (!isWhiteSpace(*text)) {
            *out++ = *text++;
            atLineStart = false;
            continue;
        }
        do {
            ++text;
        } while (text != end && isWhiteSpace(*text));
        // The whole run was skipped above and counts as one space. Setting atLineStart afterwards
        // makes white space at the start of the next piece vanish.
        if (!atLineStart) {
            *out++ = ' ';
            atLineStart = true;
        }
    }
    collapsed.resize(static_cast<std::size_t>(out - begin));
    lineStart = atLineStart;
}

// Passes text to the capture list if there is one, otherwise to the reader, after writing the line
// breaks that were waiting for it.
void XHTMLParser::addTextData(const std::string& text)
{
    // The lines come back to this method without line feeds, so the call nests just once. They
    // must not be collapsed again: text may be the buffer collapsed itself, which would be
    // overwritten while it is read.
    if (preformatted && captureTarget != nullptr && text.find('\n') != std::string::npos) {
        // A cell or list item lays its paragraphs out as flowing text: the
        // lines of preformatted text there become line breaks, as <br/> gives.
        addLines(text, false);
        return;
    }
    if (text.find_first_not_of(' ') == std::string::npos) {
        // White space alone neither takes pending line breaks nor counts as text.
        if (lineBreaksPending > 0) {
            return;
        }
    } else {
        writePendingLineBreaks();
        textSinceLineStart = true;
    }
    if (captureTarget != nullptr) {
        addTextDataToElement(text, *captureTarget);
        captureState->recorded(*this);
        return;
    }
    if (!reader->isParagraphOpen()) {
        // Text outside any paragraph gets one of its own, styled like its
        // element; a page's lengths stay with the page.
        std::unique_ptr<TextStyle> style = makeStyle();
        // With <body> alone on the stack, makeStyle copies the lengths of <body> as the innermost
        // element's own. They are removed here, or the paragraph would apply the page's margins a
        // second time.
        if (styleStack.size() == 1) {
            style->unitStyles.clear();
        }
        reader->ensureParagraphOpen(style.get());
    }
    reader->addData(text);
}

void XHTMLParser::writePendingLineBreaks()
{
    // The count is set to zero before the first break is written, so it already reads as empty
    // while the control action runs.
    for (int breaks = std::exchange(lineBreaksPending, 0); breaks > 0; --breaks) {
        writeLineBreak();
    }
}

// The action has no start tag to read here, hence the null attributes. The line boundary at the
// end makes the following text begin a line, so a space at its start is dropped.
void XHTMLParser::writeLineBreak()
{
    // The run a line break is: a control run of kind 8 without text.
    XHTMLTagControlAction lineBreak(8);
    lineBreak.doAtStart(*this, nullptr);
    lineBreak.doAtEnd(*this);
    atLineBoundary();
}

// Fills style with the sheet rules that match the element; the first rule to set a value keeps it.
// For a p with the classes "note big" the lookups are the id, "p.note big", ".note", "p.note",
// ".big", "p.big" and "p". With a single class the whole text and its one part give the same
// selector, and the second match adds nothing.
void XHTMLParser::makeTagStyle(const std::string& tag, const char* id, const char* classes, TextStyle& style)
{
    if (inlineStyles.empty() && linkedStyleMaps.empty()) {
        return;
    }
    updateSelectorIndex();
    if (selectorIndex.empty()) {
        return;
    }
    // The selector texts in lookup order: the id, the tag with the whole class
    // text, each class part alone and after the tag, the tag, then the tag
    // after each open element's tag and after each selector path entry. Each
    // one found fills what the style does not have yet.
    auto apply = [&style](const TextStyle* found) {
        if (found != nullptr) {
            style.copyStyle(found);
            style.copyUnitStyle(found);
        }
    };
    if (id != nullptr) {
        apply(selectorIndex.find(selectorText.assign("#").append(id)));
    }
    if (classes != nullptr) {
        apply(selectorIndex.find(selectorText.assign(tag).append(".").append(classes)));
        // Split at every space: two spaces in a row give an empty part.
        const char* part = classes;
        for (;;) {
            const char* space = part;
            while (*space != '\0' && *space != ' ') {
                ++space;
            }
            apply(selectorIndex.find(selectorText.assign(".").append(part, space)));
            apply(selectorIndex.find(selectorText.assign(tag).append(".").append(part, space)));
            if (*space == '\0') {
                break;
            }
            part = space + 1;
        }
    }
    apply(selectorIndex.find(tag));
    // These are the rules written for tag inside another element, keyed by the outer part. Most
    // tags have none, which saves the walk over the open elements.
    const SelectorIndex::Prefixes* prefixes = selectorIndex.descendantsOf(tag);
    if (prefixes == nullptr) {
        return;
    }
    auto applyPrefix = [&](const std::string& prefix) {
        const auto found = prefixes->find(prefix);
        if (found != prefixes->end()) {
            apply(found->second);
        }
    };
    // For a p in a div of class box inside <body>, the keys tried are "body" and "div" from the
    // stack, then "div.box" from the selector path. Both walks go from the outermost element
    // inwards.
    for (const StyleEntry& entry : styleStack) {
        applyPrefix(entry.tag);
    }
    for (const std::string& entry : selectorPath) {
        applyPrefix(entry);
    }
}

void XHTMLParser::updateSelectorIndex()
{
    if (indexCurrent) {
        return;
    }
    // Most chapters of a book link the same sheets and have no <style>.
    if (!inlineStyles.empty() || indexHasInline || linkedStyleMaps != indexedLinks) {
        // Skipped when the index was built from the same linked sheets in the same order, with no
        // <style> then or now. That is what lets the index survive clear() between chapters.
        selectorIndex.rebuild(linkedStyleMaps, inlineStyles);
        indexedLinks = linkedStyleMaps;
        indexHasInline = !inlineStyles.empty();
    }
    indexCurrent = true;
}

// Builds the complete style of the innermost open element. Its own values are copied first, then
// the ancestors are combined from the inside out, so a nearer element goes before a farther one.
// An empty stack gives an empty style.
std::unique_ptr<TextStyle> XHTMLParser::makeStyle() const
{
    auto style = std::make_unique<TextStyle>();
    if (styleStack.empty()) {
        return style;
    }
    const TextStyle* own = styleStack.back().style.get();
    style->copyStyle(own);
    style->copyUnitStyle(own);
    for (auto entry = styleStack.rbegin() + 1; entry != styleStack.rend(); ++entry) {
        style->combineStyle(entry->style.get());
        // The lengths of <body> belong to the page and are not handed down to the elements in it.
        if (entry->tag != BodyTag) {
            style->combineUnitStyle(entry->style.get());
        }
    }
    // A size of zero or less would leave the text without height, so it becomes 1 em.
    const auto fontSize = style->unitStyles.find(TextStyle::FONT_SIZE);
    if (fontSize != style->unitStyles.end() && fontSize->second.value <= 0) {
        fontSize->second = TextStyle::Unit(1.0, TextStyle::EM_100);
    }
    // Used when no open element gave a language: the one from <html>, or the book's if that has
    // none.
    if (style->language.empty()) {
        style->language = documentLanguage;
    }
    if (style->direction == 0) {
        style->direction = documentDirection;
    }
    return style;
}

// Settles the text direction of the document when <body> starts: first the style attribute of
// <html>, then the sheets' rules for html, last its dir attribute. Only the direction is kept, and
// the style is released. A document without an <html> tag starts from an empty style.
void XHTMLParser::resolveDocumentDirection()
{
    if (!rootStyle) {
        rootStyle = std::make_unique<TextStyle>();
    }
    makeTagStyle(std::string(HtmlTag), nullptr, nullptr, *rootStyle);
    documentDirection = rootStyle->direction != 0 ? rootStyle->direction : rootDirAttribute;
    rootStyle.reset();
}

void XHTMLParser::recordAddressPageIndex(const std::string& address)
{
    reader->recordAddressPageIndex(address);
}

// Closes what is open and begins a paragraph of the given kind. Text still buffered has to reach
// the page service before the old paragraph ends, or it would land in the new one. style may be
// null, in which case the paragraph gets none.
void XHTMLParser::beginTextParagraph(TextType kind, const TextStyle* style)
{
    reader->addDataToPageService();
    reader->endParagraph();
    reader->beginParagraph(kind);
    paragraphClosed = false;
    atLineBoundary();
    reader->startTextType(kind);
    if (style != nullptr) {
        reader->addParagraphStyle(style);
    }
}

// Buffered text is handed over first, so that it still belongs to the paragraph being closed.
void XHTMLParser::endParagraph()
{
    reader->addDataToPageService();
    reader->endParagraph();
    paragraphClosed = true;
    atLineBoundary();
}

// Adds the rules of one <style> element, which count for elements that start after it.
void XHTMLParser::addInlineStyleSheet(const std::string& css)
{
    sheetInBody = sheetInBody || inBody;
    // The parse result depends on the directory as well as on the text, because the sheet is
    // parsed against that directory; both must match before it is used again.
    if (!lastInlineSheet || lastInlineSheet->css != css || lastInlineSheet->directory != filePathWithOutFileName) {
        auto parsed = std::make_unique<ParsedSheet>();
        parsed->styles = CSSService().parseString(css, filePathWithOutFileName, parsed->map);
        parsed->css = css;
        parsed->directory = filePathWithOutFileName;
        lastInlineSheet = std::move(parsed);
    }
    const StyleSheetParser::StyleMap& map = lastInlineSheet->map;
    // A selector that an earlier <style> already had now stands for the later sheet's style.
    for (const auto& [selector, style] : map) {
        inlineStyles[selector] = style;
    }
    // A current index is extended in place. Otherwise the next lookup brings it up to date, and
    // the new sheet is found in inlineStyles then.
    if (indexCurrent) {
        selectorIndex.addInline(map);
        indexHasInline = true;
    }
    // Keeps the parsed styles for the rest of the chapter: the next <style> replaces
    // lastInlineSheet, while inlineStyles still refers to them.
    if (lastInlineSheet->styles) {
        inlineStyleLists.push_back(lastInlineSheet->styles);
    }
}

// Keeps the pointer without owning the map. The index and indexedLinks may hold on to it after the
// chapter ends, so the map has to outlive this parser's use of it.
void XHTMLParser::addLinkedStyleMap(const StyleSheetParser::StyleMap* map)
{
    sheetInBody = sheetInBody || inBody;
    // A sheet linked again moves to the end, so the order is that of the last links: A, B, A
    // becomes B, A.
    linkedStyleMaps.erase(std::remove(linkedStyleMaps.begin(), linkedStyleMaps.end(), map), linkedStyleMaps.end());
    linkedStyleMaps.push_back(map);
    if (indexCurrent) {
        selectorIndex.addLinked(*map, inlineStyles);
        indexedLinks = linkedStyleMaps;
    }
}

// Sets the list that takes the output from now on; null sends it to the reader again. The list is
// borrowed and must live until the target changes. Text on either side of the switch belongs to
// different lines, hence the boundary.
void XHTMLParser::setCaptureTarget(HtmlElementList* list)
{
    captureTarget = list;
    atLineBoundary();
}

// Records the start of a run if a capture is going on. False means that nothing was recorded and
// the output is up to the caller. The style is consumed in both cases.
bool XHTMLParser::startHtmlTagHandler(TextType kind, std::unique_ptr<TextStyle> style,
                                      HtmlElement::HtmlElementType type)
{
    if (captureTarget == nullptr) {
        return false;
    }
    return recordRunStart(std::make_unique<HtmlElement>(type, kind, std::move(style)));
}

bool XHTMLParser::recordRunStart(std::unique_ptr<HtmlElement> element)
{
    if (captureTarget == nullptr) {
        return false;
    }
    // A run needs a paragraph around it, so the first run in an empty list brings one along,
    // styled like the innermost open element.
    if (captureTarget->empty()) {
        captureTarget->push_back(std::make_unique<HtmlElement>(HtmlElement::ParagraphHtmlType, 51, makeStyle()));
    }
    captureTarget->push_back(std::move(element));
    captureState->recorded(*this);
    return true;
}

// Appends the element as it is, without adding the paragraph that recordRunStart puts into an
// empty list.
bool XHTMLParser::recordElement(std::unique_ptr<HtmlElement> element)
{
    if (captureTarget == nullptr) {
        return false;
    }
    captureTarget->push_back(std::move(element));
    captureState->recorded(*this);
    return true;
}

// Records the end of a run or a paragraph. Only the end of a paragraph starts a new line; after a
// run the text goes on in the same line.
bool XHTMLParser::endHtmlTagHandler(HtmlElement::HtmlElementType type)
{
    if (captureTarget == nullptr) {
        return false;
    }
    captureTarget->push_back(std::make_unique<HtmlElement>(type));
    if (type == HtmlElement::ParagraphEndHtmlType) {
        atLineBoundary();
    }
    captureState->recorded(*this);
    return true;
}

// Begins a paragraph in the capture list. Paragraphs do not nest there, so two starts in a row are
// recorded as start, end, start.
bool XHTMLParser::startHtmlParagraph(TextType kind, std::unique_ptr<TextStyle> style)
{
    if (captureTarget == nullptr) {
        return false;
    }
    if (!captureTarget->empty() && captureTarget->back()->type != HtmlElement::ParagraphEndHtmlType) {
        captureTarget->push_back(std::make_unique<HtmlElement>(HtmlElement::ParagraphEndHtmlType));
    }
    captureTarget->push_back(std::make_unique<HtmlElement>(HtmlElement::ParagraphHtmlType, kind, std::move(style)));
    atLineBoundary();
    captureState->recorded(*this);
    return true;
}

// Adds text to the list in one of three ways. An empty list or a closed paragraph gets a paragraph
// and a run, a closed run gets just a new run, and an open element has the text appended. So
// "one", a bold "two" and "three" give a plain run, the bold run with its text, and another plain
// run. Plain runs are closed at once, so further text makes a run of its own.
void XHTMLParser::addTextDataToElement(const std::string& text, HtmlElementList& list)
{
    const HtmlElement* last = list.empty() ? nullptr : list.back().get();
    if (last == nullptr || last->type == HtmlElement::ParagraphEndHtmlType) {
        list.push_back(std::make_unique<HtmlElement>(HtmlElement::ParagraphHtmlType, 51, makeStyle()));
    }
    if (last == nullptr || last->type == HtmlElement::ParagraphEndHtmlType ||
        last->type == HtmlElement::CommonEndHtmlType) {
        list.push_back(std::make_unique<HtmlElement>(HtmlElement::CommonHtmlType, 25, makeStyle()));
        list.back()->data = text;
        list.push_back(std::make_unique<HtmlElement>(HtmlElement::CommonEndHtmlType));
        return;
    }
    list.back()->data += text;
}

// Replays a captured list to the reader in order and empties it, so a second call with the same
// list puts out nothing.
void XHTMLParser::handleHtmlElements(HtmlElementList& list)
{
    for (const std::unique_ptr<HtmlElement>& element : list) {
        // Declared per element because style may point to it until the end of the switch.
        std::unique_ptr<TextStyle> fallback;
        const TextStyle* style = element->style.get();
        if (style == nullptr && element->type != HtmlElement::ParagraphEndHtmlType &&
            element->type != HtmlElement::CommonEndHtmlType) {
            fallback = makeStyle();
            style = fallback.get();
        }
        switch (element->type) {
        case HtmlElement::ParagraphHtmlType:
            // The kind recorded with the paragraph is not used here; captured paragraphs all begin
            // with -1.
            beginTextParagraph(-1, style);
            reader->addData(element->data);
            reader->addDataToPageService();
            reader->flushTextBuffer();
            break;
        case HtmlElement::ParagraphEndHtmlType:
            endParagraph();
            break;
        case HtmlElement::CommonHtmlType:
            if (element->kind == -1) {
                break;
            }
            reader->startTextType(element->kind);
            // A picture run has no text and no attributes, so it is complete after addImage and
            // skips the steps below.
            if (element->kind == 10) {
                reader->addStyle(style, true);
                reader->addImage(element->imageArchivePath, element->imageEntryPath, style, -1, -1);
                break;
            }
            // A true before each attribute and a false after the last one mark where the list
            // ends: two attributes give true, first, true, second, false, and none gives just
            // false.
            for (const auto& [key, value] : element->attributes) {
                reader->addHasAttribute(true);
                reader->addAttribute(key, value);
            }
            reader->addHasAttribute(false);
            reader->addStyle(style, true);
            reader->addData(element->data);
            // The text has to be handed over and flushed before the run is ended, or it would fall
            // outside it.
            reader->addDataToPageService();
            reader->flushTextBuffer();
            reader->endTextType(element->kind);
            break;
        case HtmlElement::CommonEndHtmlType:
            // Nothing is left to do, since the run was already ended together with its text in the
            // case above.
            break;
        }
    }
    list.clear();
}
