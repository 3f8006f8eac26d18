/*
 * Builds trees of entries from the lists inside nav elements, using element depths instead of
 * named states. The depth at which a nav or a label opened is kept, and the end tag at that same
 * depth closes it, so nested elements of the same name do no harm. Text goes to the top open entry
 * while a label is open. The catalog is chosen among the recorded navs once the document is read.
 */
#include "core/parse/epub/NavDocumentReader.h"

#include "core/foundation/xml/MiscUtil.h"

#include <algorithm>
#include <cstring>

namespace {

// The catalog is returned by reference, so the empty answer needs an object that outlives the
// call.
const std::vector<NavPoint*> NoEntries;

// HTML's white space.
constexpr const char* Blanks = " \t\n\r\f";

} // namespace

const std::vector<NavPoint*>& NavDocumentReader::catalog() const
{
    for (const Nav& nav : navs) {
        if (nav.isToc) {
            return nav.top;
        }
    }
    // Without a toc nav the recorded ones are all untyped, so the first of them stands in.
    return navs.empty() ? NoEntries : navs.front().top;
}

void NavDocumentReader::startElementHandler(const char* tag, const char** attributes)
{
    ++depth;
    const std::string_view name = localName(tag);
    if (navDepth == 0) {
        if (name != "nav") {
            return;
        }
        const char* type = attributeValue(attributes, "epub:type");
        const bool isToc = hasToken(type, "toc");
        // A typed nav other than the table of contents (landmarks, a page
        // list) is never one.
        if (!isToc && type != nullptr && *type != '\0') {
            // The nav depth stays 0, so the lists inside this nav are skipped as well.
            return;
        }
        navs.emplace_back();
        navs.back().isToc = isToc;
        navDepth = depth;
        return;
    }
    if (name == "li") {
        startEntry();
        return;
    }
    if (openEntries.empty() || (name != "a" && name != "span")) {
        return;
    }
    NavPoint* entry = openEntries.back();
    // A label of white space alone gives way to the next one.
    if (labelDepth == 0 && entry->text.find_first_not_of(Blanks) == std::string::npos) {
        labelDepth = depth;
    }
    // The label's own link, or one inside a heading span.
    if (labelDepth != 0 && name == "a" && entry->contentHref.empty()) {
        if (const char* href = attributeValue(attributes, "href")) {
            entry->contentHref = MiscUtil::decodeHtmlURL(href);
        }
    }
}

void NavDocumentReader::endElementHandler(const char* tag)
{
    if (navDepth != 0) {
        const std::string_view name = localName(tag);
        // A label may hold further markup; its own end tag is the one at the depth where it
        // opened.
        if (depth == labelDepth) {
            labelDepth = 0;
        } else if (name == "li" && !openEntries.empty()) {
            endEntry();
        }
        if (depth == navDepth) {
            navDepth = 0;
            openEntries.clear();
            labelDepth = 0;
        }
    }
    --depth;
}

void NavDocumentReader::characterDataHandler(const char* text, std::size_t length)
{
    if (labelDepth != 0) {
        // Folded to one line with every catalog title.
        openEntries.back()->text.append(text, length);
    }
}

void NavDocumentReader::startEntry()
{
    points.push_back(std::make_unique<NavPoint>(playOrder++, openEntries.size()));
    NavPoint* point = points.back().get();
    if (openEntries.empty()) {
        navs.back().top.push_back(point);
    } else {
        openEntries.back()->children.push_back(point);
    }
    openEntries.push_back(point);
    // A list item that starts inside an open label ends that label, or its text would go to the
    // wrong entry.
    labelDepth = 0;
}

void NavDocumentReader::endEntry()
{
    NavPoint* point = openEntries.back();
    openEntries.pop_back();
    if (point->text.empty()) {
        point->text = "...";
    }
    // Children end before their parent, so a link climbs through several headings: "Part" over
    // "Section" over a linked "Chapter 1" both get the chapter's link.
    if (point->contentHref.empty() && !point->children.empty()) {
        point->contentHref = point->children.front()->contentHref;
    }
}

std::string_view NavDocumentReader::localName(const char* tag)
{
    const char* colon = std::strrchr(tag, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(tag);
}

bool NavDocumentReader::hasToken(const char* list, std::string_view token)
{
    if (list == nullptr) {
        return false;
    }
    std::string_view rest(list);
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(Blanks);
        if (start == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(start);
        // The last token has no blank after it; the minimum turns "not found" into the rest's
        // length.
        const std::size_t end = std::min(rest.find_first_of(Blanks), rest.size());
        if (rest.substr(0, end) == token) {
            return true;
        }
        rest.remove_prefix(end);
    }
    return false;
}
