#include "core/parse/xhtml/HtmlCutScanner.h"

#include "core/parse/xhtml/HtmlTreeReader.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <strings.h>
#include <utility>

namespace {

// Elements that HTML closes by themselves and XHTML writes as <x/>.
bool isVoid(std::string_view tag)
{
    static const char* const names[] = {"area", "base", "br",   "col",   "embed",  "hr",    "img",
                                        "input", "link", "meta", "param", "source", "track", "wbr"};
    // The first letter first: the depth bound asks this for every tag.
    const char first = tag.empty() ? 0 : static_cast<char>(tag[0] | 0x20);
    for (const char* name : names) {
        if (name[0] == first && tag.size() == std::strlen(name) && strncasecmp(tag.data(), name, tag.size()) == 0) {
            return true;
        }
    }
    return false;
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

// One pass over the tags from the offset on, told apart by their first
// letters: false at an html, body or frameset start tag, whose attributes
// would go to the elements the first piece began; else lastForeign tells the
// last svg, math or template start tag (npos for none), which a piece parsed
// as the body's content reads otherwise than the whole document does (in SVG
// and MathML the tags that end them elsewhere do not): no piece may hold one.
bool tagsAfterAllowCuts(const std::string& document, std::size_t from, std::size_t& lastForeign)
{
    const std::size_t n = document.size();
    lastForeign = std::string::npos;
    for (std::size_t tag = document.find('<', from); tag != std::string::npos && tag + 1 < n;
         tag = document.find('<', tag + 1)) {
        switch (document[tag + 1] | 0x20) {
        case 'b':
        case 'h':
        case 'f':
            if (isNameAt(document, tag + 1, "body") || isNameAt(document, tag + 1, "html") ||
                isNameAt(document, tag + 1, "frameset")) {
                return false;
            }
            break;
        case 's':
        case 'm':
        case 't':
            if (isNameAt(document, tag + 1, "svg") || isNameAt(document, tag + 1, "math") ||
                isNameAt(document, tag + 1, "template")) {
                lastForeign = tag;
            }
            break;
        default: break;
        }
    }
    return true;
}

}  // namespace

HtmlCutScanner::HtmlCutScanner(const std::string& document) : document(document), at(document.find('<')) {}

HtmlCutScanner::HtmlCutScanner(const std::string& document, std::size_t cut, std::vector<std::string> open)
    : document(document), at(document.find('<', cut)), inBody(true), previous(cut), open(std::move(open))
{
}

int HtmlCutScanner::depthBound(const std::string& document)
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
        if (!isLetter(next)) {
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

bool HtmlCutScanner::mayStayOpen(std::string_view name) { return isHoldable(name); }

bool HtmlCutScanner::mayCutAt(const std::string& document, std::size_t offset)
{
    std::size_t nameEnd = 0;
    std::size_t lastForeign = std::string::npos;
    return offset + 1 < document.size() && document[offset] == '<' &&
           isBlock(nameAt(document, offset + 1, nameEnd)) && tagsAfterAllowCuts(document, offset, lastForeign) &&
           lastForeign == std::string::npos;
}

std::size_t HtmlCutScanner::next()
{
    while (!done) {
        std::size_t cut = std::string::npos;
        if (at == std::string::npos || at + 1 >= document.size() || !step(cut)) {
            done = true;
        }
        if (cut != std::string::npos) {
            return cut;
        }
    }
    return std::string::npos;
}

bool HtmlCutScanner::inForeign() const
{
    // SVG or MathML, whose tags the scan does not follow.
    return std::find(open.begin(), open.end(), "svg") != open.end() ||
           std::find(open.begin(), open.end(), "math") != open.end();
}

bool HtmlCutScanner::readAhead(std::size_t from)
{
    if (!tagsAfterAllowCuts(document, from, lastForeign)) {
        return false;
    }
    previous = lastForeign == std::string::npos ? 0 : lastForeign;
    return true;
}

bool HtmlCutScanner::step(std::size_t& cut)
{
    const std::size_t n = document.size();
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
            return false;
        }
        formOpen = formOpen && name != "form";
        closeThrough(open, pending, name);
    } else if (isLetter(next)) {
        const std::string name = nameAt(document, at + 1, end);
        bool selfClosed = false;
        end = tagEnd(document, end, selfClosed);
        if (end == std::string::npos) {
            return false;
        }
        const bool foreign = lastForeign != std::string::npos && inForeign();
        if (!inBody && name == "body") {
            if (!readAhead(end)) {
                return false;
            }
            inBody = true;
            at = document.find('<', end);
            return true;
        }
        if (inBody && !foreign) {
            constexpr std::size_t Bytes = HtmlTreeReader::PieceBytes;
            if (at >= previous + Bytes && n - at >= Bytes && isBlock(name) && pending.empty() && !formOpen &&
                std::all_of(open.begin(), open.end(), [](const std::string& element) { return isHoldable(element); })) {
                cut = at;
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
                return false;
            }
            if (name == "a" && std::none_of(open.begin(), open.end(), [](const std::string& element) {
                    return isFormattingScope(element);
                })) {
                // A new link ends the one still pending, unless it is in a
                // cell, which starts afresh.
                pending.erase(std::remove(pending.begin(), pending.end(), "a"), pending.end());
            }
        }
        if (!foreign && isRawText(name)) {
            const std::size_t close = rawTextEnd(document, end, name);
            // In a script "<!--" may hide its end tag.
            if (close == std::string::npos || (name == "script" && document.find("<!--", end) < close)) {
                return false;
            }
            end = close;
        } else if (inBody && !isVoid(name) && !(foreign && selfClosed)) {
            formOpen = formOpen || name == "form";
            open.push_back(name);
        }
    }
    if (end == std::string::npos) {
        return false;
    }
    at = document.find('<', end);
    return true;
}
