#include "core/parse/xhtml/HtmlTreeReader.h"

#include "core/foundation/xml/XMLParser.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Elements that HTML closes by themselves and XHTML writes as <x/>.
bool isVoid(std::string_view tag)
{
    static const char* const names[] = {"area", "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    for (const char* name : names) {
        if (tag.size() == std::strlen(name) && strncasecmp(tag.data(), name, tag.size()) == 0) {
            return true;
        }
    }
    return false;
}

// The deepest nesting the tags of the document could reach, counting every
// start tag that is neither void nor closed by "/>" and every end tag, as a
// bound read before the parse.
int tagDepth(const std::string& document)
{
    int depth = 0;
    int deepest = 0;
    const std::size_t n = document.size();
    for (std::size_t at = document.find('<'); at != std::string::npos && at + 1 < n; at = document.find('<', at + 1)) {
        const char next = document[at + 1];
        if (next == '/') {
            depth = depth > 0 ? depth - 1 : 0;
            continue;
        }
        if (!((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z'))) {
            continue;  // a comment, declaration or processing instruction
        }
        std::size_t end = at + 1;
        while (end < n && document[end] != '>' && document[end] != '/' && document[end] != ' ' &&
               document[end] != '\t' && document[end] != '\n' && document[end] != '\r') {
            ++end;
        }
        const std::size_t close = document.find('>', end);
        const bool selfClosed = close != std::string::npos && close > at && document[close - 1] == '/';
        if (!selfClosed && !isVoid(std::string_view(document).substr(at + 1, end - at - 1))) {
            deepest = std::max(deepest, ++depth);
        }
    }
    return deepest;
}

std::string tagName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(element.tag);
    }
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return std::string(original.data, original.length);
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isAny(std::string_view name, std::initializer_list<std::string_view> names)
{
    // The first letter first: the scan asks this for every tag.
    return !name.empty() && std::any_of(names.begin(), names.end(), [name](std::string_view candidate) {
        return candidate[0] == name[0] && candidate == name;
    });
}

// The start tags before which a piece may begin: at the body's level HTML
// closes nothing there and opens nothing implied.
bool isBlock(std::string_view name)
{
    return isAny(name, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div",
                        "dl", "fieldset", "figcaption", "figure", "footer", "header", "hgroup", "main", "menu",
                        "nav", "ol", "p", "section", "summary", "ul", "h1", "h2", "h3", "h4", "h5", "h6",
                        "pre", "listing", "table", "hr"});
}

// Elements that may stay open across a cut: they hold blocks, and no rule of
// the parse looks for them but their own end tag, the list items' start tags
// and p's closing, which the next piece's parse sees as well.
bool isHoldable(std::string_view name)
{
    return isAny(name, {"address", "article", "aside", "blockquote", "center", "details", "div", "dl", "dd", "dt",
                        "figure", "footer", "header", "li", "main", "nav", "ol", "section", "ul"});
}

bool isHeading(std::string_view name) { return name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6'; }

// Elements whose content the tokenizer reads as text up to their end tag.
bool isRawText(std::string_view name)
{
    return isAny(name, {"script", "style", "textarea", "title", "xmp", "noscript", "iframe", "noembed", "noframes"});
}

// The lowercased name that begins at the document's offset, and where it ends.
std::string nameAt(const std::string& document, std::size_t at, std::size_t& end)
{
    std::string name;
    for (end = at; end < document.size() && !isSpace(document[end]) && document[end] != '/' && document[end] != '>';
         ++end) {
        const char c = document[end];
        name += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return name;
}

// The offset after the '>' that ends a tag whose attributes begin at the
// offset (a quoted value may hold '>'), or npos when the document ends first;
// selfClosed tells a tag ended by "/>".
std::size_t tagEnd(const std::string& document, std::size_t at, bool& selfClosed)
{
    const std::size_t n = document.size();
    selfClosed = false;
    while (at < n) {
        const char c = document[at];
        if (c == '>') {
            return at + 1;
        }
        if (isSpace(c) || c == '/') {
            selfClosed = c == '/' && at + 1 < n && document[at + 1] == '>';
            ++at;
            continue;
        }
        // An attribute: its name (whose first character may be '='), then
        // perhaps '=' and a value.
        for (++at; at < n && !isSpace(document[at]) && document[at] != '/' && document[at] != '>' &&
                   document[at] != '=';
             ++at) {
        }
        while (at < n && isSpace(document[at])) {
            ++at;
        }
        if (at == n || document[at] != '=') {
            continue;
        }
        for (++at; at < n && isSpace(document[at]); ++at) {
        }
        if (at < n && (document[at] == '"' || document[at] == '\'')) {
            const std::size_t close = document.find(document[at], at + 1);
            if (close == std::string::npos) {
                return std::string::npos;
            }
            at = close + 1;
        } else {
            while (at < n && !isSpace(document[at]) && document[at] != '>') {
                ++at;
            }
        }
    }
    return std::string::npos;
}

bool startsWithNoCase(const std::string& document, std::size_t at, std::string_view text)
{
    return document.size() - at >= text.size() && strncasecmp(document.data() + at, text.data(), text.size()) == 0;
}

// Whether the tag name at the offset is this one, whatever its case.
bool isNameAt(const std::string& document, std::size_t at, std::string_view name)
{
    const std::size_t after = at + name.size();
    return startsWithNoCase(document, at, name) &&
           (after == document.size() || isSpace(document[after]) || document[after] == '/' || document[after] == '>');
}

// Where the end tag of a raw text element begins, from the offset on; npos
// when it has none.
std::size_t rawTextEnd(const std::string& document, std::size_t at, const std::string& name)
{
    for (at = document.find("</", at); at != std::string::npos; at = document.find("</", at + 2)) {
        if (isNameAt(document, at + 2, name)) {
            return at;
        }
    }
    return std::string::npos;
}

// The offset after a comment whose text begins at the offset, or npos when
// the document ends inside it.
std::size_t commentEnd(const std::string& document, std::size_t at)
{
    if (startsWithNoCase(document, at, ">")) {
        return at + 1;
    }
    if (startsWithNoCase(document, at, "->")) {
        return at + 2;
    }
    const std::size_t dashes = document.find("-->", at);
    const std::size_t bang = document.find("--!>", at);
    if (bang < dashes) {
        return bang + 4;
    }
    return dashes == std::string::npos ? dashes : dashes + 3;
}

// Where the last start tag of one of these names after the offset begins,
// comments and raw text included; npos when there is none.
std::size_t lastStartTag(const std::string& document, std::size_t at, std::initializer_list<std::string_view> names)
{
    std::size_t last = std::string::npos;
    for (at = document.find('<', at); at != std::string::npos; at = document.find('<', at + 1)) {
        const char first = at + 1 < document.size() ? document[at + 1] | 0x20 : 0;
        for (std::string_view name : names) {
            if (first == name[0] && isNameAt(document, at + 1, name)) {
                last = at;
            }
        }
    }
    return last;
}

// Elements inside which formatting starts afresh: those closed with them
// are not opened again after them, and a link in them ends none outside.
bool isFormattingScope(std::string_view name)
{
    return isAny(name, {"td", "th", "caption", "applet", "marquee", "object"});
}

bool isFormatting(std::string_view name)
{
    return isAny(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt",
                        "u"});
}

// Pops the open elements down to and with the innermost of this name, unless
// one of the bounds comes first. A formatting element popped on the way
// stays pending (HTML opens it again in the text that follows) unless a
// cell or caption popped with it held it.
void closeThrough(std::vector<std::string>& open, std::vector<std::string>& pending, std::string_view name,
                  std::initializer_list<std::string_view> bounds = {})
{
    for (std::size_t k = open.size(); k-- > 0;) {
        if (open[k] == name) {
            std::vector<std::string> popped;
            for (std::size_t above = open.size(); above-- > k + 1;) {
                if (isFormattingScope(open[above])) {
                    popped.clear();
                } else if (isFormatting(open[above])) {
                    popped.push_back(open[above]);
                }
            }
            pending.insert(pending.end(), popped.begin(), popped.end());
            open.resize(k);
            return;
        }
        if (isAny(open[k], bounds)) {
            return;
        }
    }
    // An end tag of a formatting element that is no longer open takes it off.
    const auto waiting = std::find(pending.rbegin(), pending.rend(), name);
    if (waiting != pending.rend()) {
        pending.erase(std::next(waiting).base());
    }
}

// The markup that ends each piece but the last: after the piece's own content
// it lands in the innermost element open there, holding just its text, only
// when nothing of the piece is pending (a formatting element would be opened
// again around it) and no table or such is open.
constexpr const char* ProbeAttribute = "data-lumenary-piece-end";

bool isProbe(const GumboNode* node)
{
    if (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag != GUMBO_TAG_SPAN ||
        node->v.element.tag_namespace != GUMBO_NAMESPACE_HTML ||
        node->v.element.attributes.length != 1 || node->v.element.children.length != 1 ||
        std::strcmp(static_cast<const GumboAttribute*>(node->v.element.attributes.data[0])->name, ProbeAttribute) !=
            0) {
        return false;
    }
    const auto* text = static_cast<const GumboNode*>(node->v.element.children.data[0]);
    return text->type == GUMBO_NODE_TEXT && std::strcmp(text->v.text.text, "x") == 0;
}

// The elements from the root down to the probe's parent, each its parent's
// last child, with the probe; empty when the probe is not at the end of that
// path.
std::vector<const GumboNode*> pathToProbe(const GumboNode* root, const GumboNode*& probe)
{
    std::vector<const GumboNode*> path{root};
    for (const GumboNode* node = root;;) {
        const GumboVector& children = node->v.element.children;
        if (children.length == 0) {
            return {};
        }
        const auto* last = static_cast<const GumboNode*>(children.data[children.length - 1]);
        if (isProbe(last)) {
            probe = last;
            return path;
        }
        if (last->type != GUMBO_NODE_ELEMENT) {
            return {};
        }
        path.push_back(last);
        node = last;
    }
}

using Output = std::unique_ptr<GumboOutput, void (*)(GumboOutput*)>;

// A parse of the bytes as a document, or as the content of a body.
Output parse(const char* data, std::size_t length, bool inBody)
{
    GumboOptions options = kGumboDefaultOptions;
    // Each recorded error copies the open elements: none are kept.
    options.max_errors = 0;
    if (inBody) {
        options.fragment_context = GUMBO_TAG_BODY;
        options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    }
    return Output(gumbo_parse_with_options(&options, data, length),
                  [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
}

struct Open {
    const GumboNode* node;
    std::size_t next;  // the child to visit next
    std::string tag;
};

// Hands parsed nodes to the handlers in document order, as long as they are
// not interrupted; elements may be kept open across parses.
class TreeWalk {
public:
    explicit TreeWalk(XMLParser& handlers) : handlers(handlers) {}

    // The node with everything in it.
    void node(const GumboNode* node)
    {
        if (handlers.isInterrupted()) {
            return;
        }
        switch (node->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: {
            const std::size_t outside = open.size();
            start(node);
            walk(outside);
            break;
        }
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            handlers.characterDataHandler(node->v.text.text, std::strlen(node->v.text.text));
            break;
        default: break;  // comments and the document node
        }
    }
    // The element's start tag; it stays open until close().
    void begin(const GumboNode* element)
    {
        if (!handlers.isInterrupted()) {
            start(element);
        }
    }
    // The end tag of the innermost element begun.
    void close()
    {
        if (handlers.isInterrupted() || open.empty()) {
            return;
        }
        const std::string tag = std::move(open.back().tag);
        open.pop_back();
        handlers.endElementHandler(tag.c_str());
    }

    // The element and its content as one piece's parse gives them: the
    // first "begun" elements of its first-child path (it included) stand for
    // elements begun by an earlier piece, and those in "held" stay open. The
    // probe is left out.
    void piece(const GumboNode* element, std::size_t begun, const std::vector<const GumboNode*>& held,
               const GumboNode* probe)
    {
        if (begun == 0) {
            begin(element);
        }
        const GumboVector& children = element->v.element.children;
        for (std::size_t k = 0; k < children.length && !handlers.isInterrupted(); ++k) {
            const auto* child = static_cast<const GumboNode*>(children.data[k]);
            if (k == 0 && begun > 1) {
                piece(child, begun - 1, held, probe);
            } else if (std::find(held.begin(), held.end(), child) != held.end()) {
                piece(child, 0, held, probe);
            } else if (child != probe) {
                node(child);
            }
        }
        if (std::find(held.begin(), held.end(), element) == held.end()) {
            close();
        }
    }

private:
    void start(const GumboNode* node)
    {
        const GumboElement& element = node->v.element;
        attributes.clear();
        for (unsigned k = 0; k < element.attributes.length; ++k) {
            const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[k]);
            attributes.push_back(attribute->name);
            attributes.push_back(attribute->value);
        }
        attributes.push_back(nullptr);
        open.push_back(Open{node, 0, tagName(element)});
        handlers.startElementHandler(open.back().tag.c_str(), attributes.data());
    }
    // Walks the open elements above the first outside ones to their ends.
    void walk(std::size_t outside)
    {
        while (open.size() > outside && !handlers.isInterrupted()) {
            Open& top = open.back();
            const GumboVector& children = top.node->v.element.children;
            if (top.next == children.length) {
                close();
                continue;
            }
            const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
            if (child->type == GUMBO_NODE_ELEMENT || child->type == GUMBO_NODE_TEMPLATE) {
                start(child);
            } else {
                node(child);
            }
        }
    }

    XMLParser& handlers;
    std::vector<Open> open;
    std::vector<const char*> attributes;
};

// The start tags that open again the path's elements from the first on;
// empty when one of them may not stay open across a cut.
bool holdPrefix(const std::vector<const GumboNode*>& path, std::size_t first, std::string& prefix)
{
    prefix.clear();
    for (std::size_t k = first; k < path.size(); ++k) {
        const std::string tag = tagName(path[k]->v.element);
        if (path[k]->v.element.tag_namespace != GUMBO_NAMESPACE_HTML || !isHoldable(tag)) {
            return false;
        }
        prefix += "<" + tag + ">";
    }
    // The start tags alone must give the same elements, each in the one before.
    const Output opened = parse(prefix.data(), prefix.size(), true);
    const GumboNode* node = opened ? opened->root : nullptr;
    for (std::size_t k = first; k < path.size() && node != nullptr; ++k) {
        const GumboVector& children = node->v.element.children;
        node = children.length == 1 ? static_cast<const GumboNode*>(children.data[0]) : nullptr;
        if (node != nullptr && (node->type != GUMBO_NODE_ELEMENT || node->v.element.tag != path[k]->v.element.tag)) {
            node = nullptr;
        }
    }
    return node != nullptr && node->v.element.children.length == 0;
}

}  // namespace

bool HtmlTreeReader::fits(const std::string& document) { return tagDepth(document) <= XMLParser::MaxDepth; }

namespace {

// The piece starts from the offset on: from the document's start, or (from
// > 0) from a cut inside the body with the elements in open (innermost last)
// open, nothing pending and no svg, math or template start tag after it.
std::vector<std::size_t> scanStarts(const std::string& document, std::size_t from, std::vector<std::string> open)
{
    std::vector<std::size_t> starts;
    std::vector<std::string> pending;  // formatting elements closed by others
    bool inBody = from > 0;
    bool formOpen = false;  // a form not ended by </form> makes later forms void
    std::size_t lastForeign = std::string::npos;
    // In SVG or MathML, whose tags the scan does not follow.
    const auto inForeign = [&open] {
        return std::find(open.begin(), open.end(), "svg") != open.end() ||
               std::find(open.begin(), open.end(), "math") != open.end();
    };
    std::size_t previous = from;
    const std::size_t n = document.size();
    std::size_t at = document.find('<', from);
    while (at != std::string::npos && at + 1 < n) {
        const char next = document[at + 1];
        std::size_t end = at + 1;
        if (startsWithNoCase(document, at, "<!--")) {
            end = commentEnd(document, at + 4);
        } else if (startsWithNoCase(document, at, "<![CDATA[") && inForeign()) {
            end = document.find("]]>", at);
            end = end == std::string::npos ? end : end + 3;
        } else if (next == '!' || next == '?' || (next == '/' && (at + 2 == n || !isLetter(document[at + 2])))) {
            // A declaration or what HTML reads as a comment up to its '>'.
            end = document.find('>', at);
            end = end == std::string::npos ? end : end + 1;
        } else if (next == '/') {
            bool selfClosed = false;
            const std::string name = nameAt(document, at + 2, end);
            end = tagEnd(document, end, selfClosed);
            if (inBody && (name == "body" || name == "html")) {
                break;
            }
            formOpen = formOpen && name != "form";
            closeThrough(open, pending, name);
        } else if (isLetter(next)) {
            const std::string name = nameAt(document, at + 1, end);
            bool selfClosed = false;
            end = tagEnd(document, end, selfClosed);
            if (end == std::string::npos) {
                break;
            }
            const bool foreign = lastForeign != std::string::npos && inForeign();
            if (!inBody && name == "body") {
                // Their attributes would go to the html and body the first
                // piece began.
                if (lastStartTag(document, end, {"body", "html", "frameset"}) != std::string::npos) {
                    return {};
                }
                // A piece parsed as the body's content reads these otherwise
                // than the whole document does (in SVG and MathML the tags
                // that end them elsewhere do not): no piece may hold one.
                lastForeign = lastStartTag(document, end, {"svg", "math", "template"});
                previous = lastForeign == std::string::npos ? 0 : lastForeign;
                inBody = true;
                at = document.find('<', end);
                continue;
            }
            if (inBody && !foreign) {
                constexpr std::size_t Bytes = HtmlTreeReader::PieceBytes;
                if (at >= previous + Bytes && n - at >= Bytes && isBlock(name) && pending.empty() &&
                    !formOpen && std::all_of(open.begin(), open.end(), [](const std::string& element) {
                        return isHoldable(element);
                    })) {
                    starts.push_back(at);
                    previous = at;
                }
                if (isBlock(name) || isAny(name, {"li", "dd", "dt", "form"})) {
                    closeThrough(open, pending, "p",
                                 {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "button"});
                }
                if ((name == "li" && !open.empty() && open.back() == "li") ||
                    (isAny(name, {"dd", "dt"}) && !open.empty() && isAny(open.back(), {"dd", "dt"})) ||
                    (isHeading(name) && !open.empty() && isHeading(open.back()))) {
                    open.pop_back();
                }
                if (name == "plaintext") {
                    break;
                }
                if (name == "a" && std::none_of(open.begin(), open.end(), [](const std::string& element) {
                        return isFormattingScope(element);
                    })) {
                    // A new link ends the one still pending, unless it is in
                    // a cell, which starts afresh.
                    pending.erase(std::remove(pending.begin(), pending.end(), "a"), pending.end());
                }
            }
            if (!foreign && isRawText(name)) {
                const std::size_t close = rawTextEnd(document, end, name);
                // In a script "<!--" may hide its end tag.
                if (close == std::string::npos || (name == "script" && document.find("<!--", end) < close)) {
                    break;
                }
                end = close;
            } else if (inBody && !isVoid(name) && !(foreign && selfClosed)) {
                formOpen = formOpen || name == "form";
                open.push_back(name);
            }
        }
        if (end == std::string::npos) {
            break;
        }
        at = document.find('<', end);
    }
    return starts;
}

}  // namespace

std::vector<std::size_t> HtmlTreeReader::pieceStarts(const std::string& document)
{
    return scanStarts(document, 0, {});
}

namespace {

using Tags = std::vector<std::pair<std::uint64_t, std::uint32_t>>;

// The start tags, in the document, of the path's elements from the first on,
// as the text parsed holds them from its offset "from" on, that text's bytes
// from there being the document's from "at" on; false when one lies before
// or was implied.
bool tagsInDocument(const std::vector<const GumboNode*>& path, std::size_t first, const std::string& text,
                    std::size_t from, std::size_t at, Tags& tags)
{
    for (std::size_t k = first; k < path.size(); ++k) {
        const GumboStringPiece& tag = path[k]->v.element.original_tag;
        if (tag.length == 0 || tag.data < text.data() + from || tag.data + tag.length > text.data() + text.size()) {
            return false;
        }
        tags.emplace_back(at + static_cast<std::size_t>(tag.data - text.data()) - from, tag.length);
    }
    return true;
}

// Where the body's start tag ends in the text of the first piece, or 0 when
// the parse implied it.
std::size_t bodyEndIn(const GumboNode* body, const std::string& text)
{
    const GumboStringPiece& tag = body->v.element.original_tag;
    return tag.length == 0 ? 0 : static_cast<std::size_t>(tag.data - text.data()) + tag.length;
}

// The parse from the piece starting at starts[k] on, once the elements in
// held stand open (those of a document parse when first): each piece as the
// body's content after the start tags in prefix. The handlers are told of
// each piece before its events: its cut, with the start tags the document
// gave the elements open there (tags; an unknown one tells nothing).
bool readPieces(const std::string& document, const std::vector<std::size_t>& starts, std::size_t k, bool first,
                std::vector<const GumboNode*> held, std::string prefix, ResumePoint cut, bool known,
                TreeWalk& walk, XMLParser& handlers, const HtmlTreeReader::CutHandler& onCut)
{
    const std::string probeMarkup = std::string("<span ") + ProbeAttribute + ">x</span>";
    const GumboNode* probe = nullptr;
    std::string text;
    while (k < starts.size() && !handlers.isInterrupted()) {
        // The piece up to the next start, unless its parse leaves something
        // pending or not to be held there: then the rest is one piece. Its
        // parse begins with the start tags of the elements left open.
        std::size_t to = k + 1 < starts.size() ? starts[k + 1] : document.size();
        const std::size_t begun = held.size() - (first ? 1 : 0);
        Output piece(nullptr, [](GumboOutput*) {});
        std::string next;
        if (to < document.size()) {
            text = prefix + document.substr(starts[k], to - starts[k]) + probeMarkup;
            piece = parse(text.data(), text.size(), true);
            held = piece && piece->root != nullptr ? pathToProbe(piece->root, probe)
                                                   : std::vector<const GumboNode*>();
            if (held.empty() || !holdPrefix(held, 1, next)) {
                to = document.size();
            }
        }
        if (to == document.size()) {
            piece.reset();
            text = prefix + document.substr(starts[k]);
            piece = parse(text.data(), text.size(), true);
            if (!piece || piece->root == nullptr) {
                return true;
            }
            held = {piece->root};
            probe = nullptr;
        }
        cut.offset = starts[k];
        if (known && onCut) {
            onCut(cut);
        }
        // The elements open at the next cut: those still open from before
        // (the first path of the piece's first children) keep their tags.
        Tags tags;
        std::size_t depth = 1;
        for (; depth < held.size() && depth < begun; ++depth) {
            const GumboVector& children = held[depth - 1]->v.element.children;
            if (children.length == 0 || children.data[0] != held[depth]) {
                break;
            }
            if (!known || depth > cut.openTags.size()) {
                known = false;
                break;
            }
            tags.push_back(cut.openTags[depth - 1]);
        }
        known = known && tagsInDocument(held, depth, text, prefix.size(), starts[k], tags);
        walk.piece(piece->root, begun, held, probe);
        prefix = next;
        cut.openTags = std::move(tags);
        first = false;
        k = to < document.size() ? k + 1 : starts.size();
    }
    walk.close();
    walk.close();
    return true;
}

}  // namespace

bool HtmlTreeReader::read(const std::string& document, XMLParser& handlers, const CutHandler& onCut)
{
    const std::vector<std::size_t> starts = pieceStarts(document);
    const std::string probeMarkup = std::string("<span ") + ProbeAttribute + ">x</span>";
    TreeWalk walk(handlers);
    // The first piece as a document: the probe must land in its body or in
    // elements that may stay open, and the later pieces, parsed without the
    // quirks of old documents, need none.
    Output first(nullptr, [](GumboOutput*) {});
    std::vector<const GumboNode*> held;
    const GumboNode* probe = nullptr;
    std::string prefix;  // the start tags of the elements open at the cut
    // The text parsed first, which the tree's unknown tags point into.
    std::string text;
    if (!starts.empty()) {
        text = document.substr(0, starts.front()) + probeMarkup;
        first = parse(text.data(), text.size(), false);
        if (first && first->root != nullptr &&
            first->document->v.document.doc_type_quirks_mode != GUMBO_DOCTYPE_QUIRKS) {
            held = pathToProbe(first->root, probe);
        }
        if (held.size() < 2 || held[1]->v.element.tag != GUMBO_TAG_BODY || !holdPrefix(held, 2, prefix)) {
            held.clear();
        }
    }
    if (held.empty()) {
        const Output whole = parse(document.data(), document.size(), false);
        if (!whole || whole->root == nullptr) {
            return false;
        }
        walk.node(whole->root);
        return true;
    }
    ResumePoint cut;
    cut.bodyEnd = bodyEndIn(held[1], text);
    const bool known = cut.bodyEnd > 0 && tagsInDocument(held, 2, text, 0, 0, cut.openTags);
    walk.piece(first->root, 0, held, probe);
    return readPieces(document, starts, 0, true, std::move(held), std::move(prefix), std::move(cut), known, walk,
                      handlers, onCut);
}

bool HtmlTreeReader::resume(const std::string& document, XMLParser& handlers, const ResumePoint& from,
                            const CutHandler& onCut)
{
    // A cut lies at a block's start tag, and past it no piece holds these
    // (see pieceStarts).
    std::size_t nameEnd = 0;
    if (from.bodyEnd == 0 || from.bodyEnd > from.offset || from.offset >= document.size() ||
        document[from.offset] != '<' || !isBlock(nameAt(document, from.offset + 1, nameEnd)) ||
        lastStartTag(document, from.offset, {"svg", "math", "template", "body", "html", "frameset"}) !=
            std::string::npos) {
        return false;
    }
    // The head, then the start tags of the elements open at the point, as
    // the first piece: they must give the body and those elements, open.
    std::string text = document.substr(0, from.bodyEnd);
    std::uint64_t after = from.bodyEnd;
    for (const auto& [offset, length] : from.openTags) {
        if (offset < after || offset + length > from.offset || length < 2 || document[offset] != '<' ||
            document[offset + length - 1] != '>') {
            return false;
        }
        text.append(document, offset, length);
        after = offset + length;
    }
    text += std::string("<span ") + ProbeAttribute + ">x</span>";
    const Output first = parse(text.data(), text.size(), false);
    if (!first || first->root == nullptr || first->document->v.document.doc_type_quirks_mode == GUMBO_DOCTYPE_QUIRKS) {
        return false;
    }
    const GumboNode* probe = nullptr;
    std::vector<const GumboNode*> held = pathToProbe(first->root, probe);
    std::string prefix;
    if (held.size() != from.openTags.size() + 2 || held[1]->v.element.tag != GUMBO_TAG_BODY ||
        bodyEndIn(held[1], text) != from.bodyEnd || !holdPrefix(held, 2, prefix)) {
        return false;
    }
    // The later cuts as the scan finds them from this one on: every cut a
    // piece's parse proves gives the events of one parse, wherever it lies.
    std::vector<std::string> open;
    for (std::size_t k = 2; k < held.size(); ++k) {
        open.push_back(tagName(held[k]->v.element));
    }
    std::vector<std::size_t> starts = scanStarts(document, from.offset, std::move(open));
    starts.insert(starts.begin(), from.offset);
    TreeWalk walk(handlers);
    walk.piece(first->root, 0, held, probe);
    ResumePoint cut;
    cut.bodyEnd = from.bodyEnd;
    cut.openTags = from.openTags;
    return readPieces(document, starts, 0, true, std::move(held), std::move(prefix), std::move(cut), true, walk,
                      handlers, onCut);
}
