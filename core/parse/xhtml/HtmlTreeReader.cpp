#include "core/parse/xhtml/HtmlTreeReader.h"

#include "core/foundation/xml/XMLParser.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <memory>
#include <string_view>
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
    return std::find(names.begin(), names.end(), name) != names.end();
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

// Where the end tag of a raw text element begins, from the offset on; npos
// when it has none.
std::size_t rawTextEnd(const std::string& document, std::size_t at, const std::string& name)
{
    for (at = document.find("</", at); at != std::string::npos; at = document.find("</", at + 2)) {
        const std::size_t after = at + 2 + name.size();
        if (startsWithNoCase(document, at + 2, name) &&
            (after == document.size() || isSpace(document[after]) || document[after] == '/' || document[after] == '>')) {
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

// Whether a start tag of one of these names follows the offset anywhere,
// comments and raw text included.
bool hasStartTag(const std::string& document, std::size_t at, std::initializer_list<std::string_view> names)
{
    for (at = document.find('<', at); at != std::string::npos; at = document.find('<', at + 1)) {
        for (std::string_view name : names) {
            const std::size_t after = at + 1 + name.size();
            if (startsWithNoCase(document, at + 1, name) &&
                (after == document.size() || isSpace(document[after]) || document[after] == '/' ||
                 document[after] == '>')) {
                return true;
            }
        }
    }
    return false;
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
                if (isAny(open[above], {"td", "th", "caption", "applet", "marquee", "object"})) {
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
// it lands right in the body, holding just its text, only when nothing of the
// piece is left open or pending (a pending formatting element would be
// opened again around it).
constexpr const char* ProbeAttribute = "data-lumenary-piece-end";

std::string withProbe(const std::string& document, std::size_t from, std::size_t to)
{
    std::string piece;
    piece.reserve(to - from + 64);
    piece.append(document, from, to - from);
    piece.append("<span ").append(ProbeAttribute).append(">x</span>");
    return piece;
}

bool endsInProbe(const GumboNode* parent)
{
    const GumboVector& children = parent->v.element.children;
    if (children.length == 0) {
        return false;
    }
    const auto* last = static_cast<const GumboNode*>(children.data[children.length - 1]);
    if (last->type != GUMBO_NODE_ELEMENT || last->v.element.tag != GUMBO_TAG_SPAN ||
        last->v.element.attributes.length != 1 || last->v.element.children.length != 1 ||
        std::strcmp(static_cast<const GumboAttribute*>(last->v.element.attributes.data[0])->name, ProbeAttribute) !=
            0) {
        return false;
    }
    const auto* text = static_cast<const GumboNode*>(last->v.element.children.data[0]);
    return text->type == GUMBO_NODE_TEXT && std::strcmp(text->v.text.text, "x") == 0;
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

const GumboNode* childAt(const GumboNode* element, std::size_t index)
{
    return static_cast<const GumboNode*>(element->v.element.children.data[index]);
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

}  // namespace

bool HtmlTreeReader::fits(const std::string& document) { return tagDepth(document) <= XMLParser::MaxDepth; }

std::vector<std::size_t> HtmlTreeReader::pieceStarts(const std::string& document)
{
    std::vector<std::size_t> starts;
    std::vector<std::string> open;     // elements the body opened, innermost last
    std::vector<std::string> pending;  // formatting elements closed by others
    bool inBody = false;
    bool formOpen = false;  // a form not ended by </form> makes later forms void
    std::size_t previous = 0;
    const std::size_t n = document.size();
    std::size_t at = document.find('<');
    while (at != std::string::npos && at + 1 < n) {
        const char next = document[at + 1];
        std::size_t end = at + 1;
        if (startsWithNoCase(document, at, "<!--")) {
            end = commentEnd(document, at + 4);
        } else if (!open.empty() && startsWithNoCase(document, at, "<![CDATA[") &&
                   (std::find(open.begin(), open.end(), "svg") != open.end() ||
                    std::find(open.begin(), open.end(), "math") != open.end())) {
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
            const bool foreign = !open.empty() && (std::find(open.begin(), open.end(), "svg") != open.end() ||
                                                   std::find(open.begin(), open.end(), "math") != open.end());
            if (!inBody && name == "body") {
                // Their attributes would go to the html and body the first
                // piece began.
                if (hasStartTag(document, end, {"body", "html", "frameset"})) {
                    return {};
                }
                inBody = true;
                at = document.find('<', end);
                continue;
            }
            if (inBody && !foreign) {
                if (isBlock(name) && open.empty() && pending.empty() && !formOpen && at - previous >= PieceBytes &&
                    n - at >= PieceBytes) {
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
                if (name == "template" || name == "plaintext") {
                    break;
                }
                if (name == "a" && std::none_of(open.begin(), open.end(), [](const std::string& element) {
                        return isAny(element, {"td", "th", "caption", "applet", "marquee", "object"});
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

bool HtmlTreeReader::read(const std::string& document, XMLParser& handlers)
{
    if (!fits(document)) {
        return false;
    }
    const std::vector<std::size_t> starts = pieceStarts(document);
    TreeWalk walk(handlers);
    // The first piece as a document: its body must end in the probe, and the
    // later pieces, parsed without the quirks of old documents, need none.
    Output first(nullptr, [](GumboOutput*) {});
    const GumboNode* body = nullptr;
    if (!starts.empty()) {
        const std::string piece = withProbe(document, 0, starts.front());
        first = parse(piece.data(), piece.size(), false);
        const GumboNode* html = first ? first->root : nullptr;
        const std::size_t count = html != nullptr ? html->v.element.children.length : 0;
        if (count > 0 && first->document->v.document.doc_type_quirks_mode != GUMBO_DOCTYPE_QUIRKS &&
            childAt(html, count - 1)->type == GUMBO_NODE_ELEMENT &&
            childAt(html, count - 1)->v.element.tag == GUMBO_TAG_BODY && endsInProbe(childAt(html, count - 1))) {
            body = childAt(html, count - 1);
        }
    }
    if (body == nullptr) {
        const Output whole = parse(document.data(), document.size(), false);
        if (!whole || whole->root == nullptr) {
            return false;
        }
        walk.node(whole->root);
        return true;
    }
    const GumboNode* html = first->root;
    walk.begin(html);
    for (std::size_t k = 0; k + 1 < html->v.element.children.length; ++k) {
        walk.node(childAt(html, k));
    }
    walk.begin(body);
    for (std::size_t k = 0; k + 1 < body->v.element.children.length; ++k) {
        walk.node(childAt(body, k));
    }
    for (std::size_t k = 0; k < starts.size() && !handlers.isInterrupted();) {
        // The piece up to the next start, unless its parse leaves something
        // open or pending there: then the rest is one piece.
        std::size_t to = k + 1 < starts.size() ? starts[k + 1] : document.size();
        Output piece(nullptr, [](GumboOutput*) {});
        if (to < document.size()) {
            const std::string probed = withProbe(document, starts[k], to);
            piece = parse(probed.data(), probed.size(), true);
            if (!piece || piece->root == nullptr || !endsInProbe(piece->root)) {
                piece.reset();
                to = document.size();
            }
        }
        if (to == document.size()) {
            piece = parse(document.data() + starts[k], to - starts[k], true);
        }
        if (!piece || piece->root == nullptr) {
            return true;
        }
        const std::size_t count = piece->root->v.element.children.length - (to < document.size() ? 1 : 0);
        for (std::size_t c = 0; c < count; ++c) {
            walk.node(childAt(piece->root, c));
        }
        k = to < document.size() ? k + 1 : starts.size();
    }
    walk.close();
    walk.close();
    return true;
}
