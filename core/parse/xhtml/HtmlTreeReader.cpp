#include "core/parse/xhtml/HtmlTreeReader.h"

#include "core/foundation/xml/XMLParser.h"

#include <gumbo.h>

#include <algorithm>
#include <cstring>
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

struct Open {
    const GumboNode* node;
    std::size_t next;  // the child to visit next
    std::string tag;
};

}  // namespace

bool HtmlTreeReader::fits(const std::string& document) { return tagDepth(document) <= XMLParser::MaxDepth; }

bool HtmlTreeReader::read(const std::string& document, XMLParser& handlers)
{
    if (!fits(document)) {
        return false;
    }
    GumboOptions options = kGumboDefaultOptions;
    // Each recorded error copies the open elements: none are kept.
    options.max_errors = 0;
    const std::unique_ptr<GumboOutput, void (*)(GumboOutput*)> output(
        gumbo_parse_with_options(&options, document.data(), document.size()),
        [](GumboOutput* o) { gumbo_destroy_output(&kGumboDefaultOptions, o); });
    if (!output || output->root == nullptr) {
        return false;
    }
    std::vector<Open> open;
    std::vector<const char*> attributes;
    auto start = [&](const GumboNode* node) {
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
    };
    start(output->root);
    while (!open.empty() && !handlers.isInterrupted()) {
        Open& top = open.back();
        const GumboVector& children = top.node->v.element.children;
        if (top.next == children.length) {
            const std::string tag = std::move(top.tag);
            open.pop_back();
            handlers.endElementHandler(tag.c_str());
            continue;
        }
        const auto* child = static_cast<const GumboNode*>(children.data[top.next++]);
        switch (child->type) {
        case GUMBO_NODE_ELEMENT:
        case GUMBO_NODE_TEMPLATE: start(child); break;
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            handlers.characterDataHandler(child->v.text.text, std::strlen(child->v.text.text));
            break;
        default: break;  // comments and the document node
        }
    }
    return true;
}
