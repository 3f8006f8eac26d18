#include "core/parse/xhtml/HtmlTreeReader.h"

#include "core/foundation/xml/XMLParser.h"
#include "core/parse/xhtml/HtmlCutScanner.h"
#include "core/parse/xhtml/ParseArena.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

std::string tagName(const GumboElement& element)
{
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(element.tag);
    }
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    return std::string(original.data, original.length);
}

// The markup that ends each piece but the last: after the piece's own content
// it lands in the innermost element open there, holding just its text, only
// when nothing of the piece is pending (a formatting element would be opened
// again around it) and no table or such is open.
constexpr const char* ProbeAttribute = "data-lumenary-piece-end";
const std::string ProbeMarkup = std::string("<span ") + ProbeAttribute + ">x</span>";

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

// Longer text is parsed with the heap's memory, which the parse's frees keep
// within a few times the tree's size: an arena keeps all it was given.
constexpr std::size_t ArenaTextBytes = 256 * 1024;

// A parse of the bytes as a document, or as the content of a body; its
// memory comes from the arena, when there is one and the text is short
// enough, and goes with the arena's next reset.
Output parse(const char* data, std::size_t length, bool inBody, ParseArena* arena = nullptr)
{
    GumboOptions options = kGumboDefaultOptions;
    // Each recorded error copies the open elements: none are kept.
    options.max_errors = 0;
    if (inBody) {
        options.fragment_context = GUMBO_TAG_BODY;
        options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    }
    if (arena != nullptr && length <= ArenaTextBytes) {
        options.allocator = [](void* arena, std::size_t size) {
            return static_cast<ParseArena*>(arena)->allocate(size);
        };
        options.deallocator = [](void*, void*) {};
        options.userdata = arena;
        return Output(gumbo_parse_with_options(&options, data, length), [](GumboOutput*) {});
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
        if (path[k]->v.element.tag_namespace != GUMBO_NAMESPACE_HTML || !HtmlCutScanner::mayStayOpen(tag)) {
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

// The start tags, in the document, of the path's elements from the first on,
// as the text parsed holds them from its offset "from" on, that text's bytes
// from there being the document's from "at" on; false when one lies before
// or was implied.
using Tags = std::vector<std::pair<std::uint64_t, std::uint32_t>>;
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

// The parse from the piece at start on, once the elements in held stand open
// (those of a document parse when first): each piece as the body's content
// after the start tags in prefix, up to the scanner's next cut, asked for
// once the pieces before are handed over. The handlers are told of each
// piece before its events: its cut, with the start tags the document gave
// the elements open there (tags; an unknown one tells nothing). Each piece's
// tree takes the arena, the trees before it walked.
bool readPieces(const std::string& document, HtmlCutScanner& scanner, std::size_t start, bool first,
                std::vector<const GumboNode*> held, std::string prefix, ResumePoint cut, bool known,
                TreeWalk& walk, XMLParser& handlers, const HtmlTreeReader::CutHandler& onCut, ParseArena& arena)
{
    const GumboNode* probe = nullptr;
    // The text parsed last, which the tree's unknown tags point into.
    std::string text;
    while (start != std::string::npos && !handlers.isInterrupted()) {
        // The piece up to the next start, unless its parse leaves something
        // pending or not to be held there: then the rest is one piece. Its
        // parse begins with the start tags of the elements left open.
        const std::size_t following = scanner.next();
        std::size_t to = following != std::string::npos ? following : document.size();
        const std::size_t begun = held.size() - (first ? 1 : 0);
        // Of the held elements of the trees before only the tag names stay
        // in use, copied by the walk.
        arena.reset();
        Output piece(nullptr, [](GumboOutput*) {});
        std::string next;
        if (to < document.size()) {
            text = prefix + document.substr(start, to - start) + ProbeMarkup;
            piece = parse(text.data(), text.size(), true, &arena);
            held = piece && piece->root != nullptr ? pathToProbe(piece->root, probe)
                                                   : std::vector<const GumboNode*>();
            if (held.empty() || !holdPrefix(held, 1, next)) {
                to = document.size();
            }
        }
        if (to == document.size()) {
            piece.reset();
            text = prefix + document.substr(start);
            piece = parse(text.data(), text.size(), true, &arena);
            if (!piece || piece->root == nullptr) {
                return true;
            }
            held = {piece->root};
            probe = nullptr;
        }
        cut.offset = start;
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
        known = known && tagsInDocument(held, depth, text, prefix.size(), start, tags);
        walk.piece(piece->root, begun, held, probe);
        prefix = next;
        cut.openTags = std::move(tags);
        first = false;
        start = to < document.size() ? to : std::string::npos;
    }
    walk.close();
    walk.close();
    return true;
}

}  // namespace

bool HtmlTreeReader::fits(const std::string& document)
{
    return HtmlCutScanner::depthBound(document) <= XMLParser::MaxDepth;
}

std::vector<std::size_t> HtmlTreeReader::pieceStarts(const std::string& document)
{
    std::vector<std::size_t> starts;
    HtmlCutScanner scanner(document);
    for (std::size_t start = scanner.next(); start != std::string::npos; start = scanner.next()) {
        starts.push_back(start);
    }
    return starts;
}

bool HtmlTreeReader::read(const std::string& document, XMLParser& handlers, const CutHandler& onCut)
{
    HtmlCutScanner scanner(document);
    // Holds each piece's tree until the next piece is parsed.
    ParseArena arena;
    const std::size_t start = scanner.next();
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
    if (start != std::string::npos) {
        text = document.substr(0, start) + ProbeMarkup;
        first = parse(text.data(), text.size(), false, &arena);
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
    return readPieces(document, scanner, start, true, std::move(held), std::move(prefix), std::move(cut), known, walk,
                      handlers, onCut, arena);
}

bool HtmlTreeReader::resume(const std::string& document, XMLParser& handlers, const ResumePoint& from,
                            const CutHandler& onCut)
{
    if (from.bodyEnd == 0 || from.bodyEnd > from.offset || from.offset >= document.size() ||
        !HtmlCutScanner::mayCutAt(document, from.offset)) {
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
    text += ProbeMarkup;
    ParseArena arena;
    const Output first = parse(text.data(), text.size(), false, &arena);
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
    HtmlCutScanner scanner(document, from.offset, std::move(open));
    TreeWalk walk(handlers);
    walk.piece(first->root, 0, held, probe);
    ResumePoint cut;
    cut.bodyEnd = from.bodyEnd;
    cut.openTags = from.openTags;
    return readPieces(document, scanner, from.offset, true, std::move(held), std::move(prefix), std::move(cut), true,
                      walk, handlers, onCut, arena);
}
