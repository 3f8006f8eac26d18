/*
 * Parses a document in one forward pass with a cursor, myAt, which the grammar methods advance as
 * they accept input. Names, decoded values and text go into myStore, their places are noted in
 * myOffsets, and events refer to entries of myOffsets by index. Only after the whole document is
 * accepted does scan() turn the offsets into pointers. A method that returns false restores
 * neither cursor nor store, since a failure anywhere ends the scan.
 */
#include "core/foundation/xml/PlainXMLScanner.h"

#include <limits>

namespace {

// Stands for the null that ends a start tag's attribute list. The size limit in scan() keeps real
// offsets far below it.
constexpr std::size_t NoString = std::numeric_limits<std::size_t>::max();

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':'; }

bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// The characters XML allows in a document.
bool isXmlChar(std::uint32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// The first byte tells the length and each later one carries six bits: U+00E9 becomes 0xC0 | 3 =
// 0xC3, then 0x80 | 0x29 = 0xA9. The caller has already passed the code through isXmlChar, so four
// bytes are enough.
void appendUtf8(std::string& to, std::uint32_t code)
{
    if (code < 0x80) {
        to.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        to.push_back(static_cast<char>(0xC0 | (code >> 6)));
        to.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        to.push_back(static_cast<char>(0xE0 | (code >> 12)));
        to.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        to.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        to.push_back(static_cast<char>(0xF0 | (code >> 18)));
        to.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        to.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        to.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) {
            return false;
        }
    }
    return true;
}

// Bytes that stand for themselves in text, and in an attribute value:
// printable ASCII but for markup, references, quotes and the line ends and
// tabs that are replaced. Runs of them are copied at once.
struct PlainBytes {
    bool text[256] = {};
    bool value[256] = {};
    PlainBytes()
    {
        // Bytes from 0x80 up stay unmarked, so that character() checks them as UTF-8.
        for (int c = 0x20; c < 0x80; ++c) {
            text[c] = value[c] = c != '<' && c != '&';
        }
        // A ']' may begin "]]>", which text must not contain, so it has to stop the run and be
        // looked at.
        text[']'] = false;
        text['\t'] = text['\n'] = true;
        // The table does not know which quote opened the value, so both stop the run; the one that
        // does not close it is then stored by character().
        value['"'] = value['\''] = false;
    }
};
const PlainBytes plainBytes;

} // namespace

void PlainXMLScanner::copyRun(const bool* plain)
{
    const std::size_t start = myAt;
    const std::size_t size = myDocument.size();
    // The cast keeps bytes from 0x80 up from becoming negative indexes. An empty run is fine: the
    // callers go on to handle the byte that stopped it.
    while (myAt < size && plain[static_cast<unsigned char>(myDocument[myAt])]) {
        ++myAt;
    }
    myStore.append(myDocument.data() + start, myAt - start);
}

PlainXMLScanner::PlainXMLScanner(std::string_view document) : myDocument(document) {}

bool PlainXMLScanner::scan()
{
    myAt = 0;
    myStore.clear();
    // What is kept never outgrows what was read: replacements are shorter
    // than their references, and a name's or value's terminator stands for
    // its tag's '<' or its value's quotes.
    myStore.reserve(myDocument.size() + 1);
    myEvents.clear();
    myOffsets.clear();
    myOpen.clear();
    myPointers.clear();
    // The size limit keeps the indexes and lengths within the 32 bits an Event gives them. After
    // the root, misc() passes over comments and space, and anything else leaves the cursor short
    // of the end.
    if (myDocument.size() >= std::numeric_limits<std::uint32_t>::max() / 2 || !prolog() || !element() || !misc() ||
        !atEnd()) {
        return false;
    }
    // Pointers are taken only now, when the store has stopped growing and its buffer stays put.
    // Another scan() rewrites the store, so pointers from an earlier one must not be used after
    // it.
    myPointers.reserve(myOffsets.size());
    for (const std::size_t offset : myOffsets) {
        myPointers.push_back(offset == NoString ? nullptr : myStore.data() + offset);
    }
    return true;
}

bool PlainXMLScanner::prolog()
{
    if (at("\xEF\xBB\xBF")) {
        myAt += 3;
    }
    // The space after "<?xml" tells a declaration from an instruction such as "<?xml-stylesheet",
    // which is left unread here and makes startTag() fail on its '?'.
    if (at("<?xml") && myAt + 5 < myDocument.size() && isSpace(myDocument[myAt + 5])) {
        if (!declaration()) {
            return false;
        }
    }
    return misc() && !atEnd();
}

bool PlainXMLScanner::declaration()
{
    myAt += 5;
    // version, then encoding and standalone, each optional, in this order.
    const char* const names[] = {"version", "encoding", "standalone"};
    std::size_t next = 0;
    for (;;) {
        const std::size_t before = myAt;
        skipSpace();
        if (at("?>")) {
            myAt += 2;
            // A declaration must hold at least the version, which is the case once next has moved
            // past 0.
            return next > 0;
        }
        // No space was skipped, so a name here would touch what stands before it.
        if (myAt == before) {
            return false;
        }
        std::string_view found;
        if (!name(found)) {
            return false;
        }
        // Steps over optional names that are absent: after version, "standalone" moves next from 1
        // to 2. The version cannot be stepped over, and a repeated, misplaced or unknown name runs
        // next up to 3, which is refused.
        while (next < 3 && found != names[next]) {
            if (next == 0) {
                return false;
            }
            ++next;
        }
        if (next == 3) {
            return false;
        }
        char quote = 0;
        if (!openValue(quote)) {
            return false;
        }
        const std::size_t end = myDocument.find(quote, myAt);
        if (end == std::string_view::npos) {
            return false;
        }
        const std::string_view value = myDocument.substr(myAt, end - myAt);
        myAt = end + 1;
        // The bytes are read as UTF-8, so no other declared encoding can be accepted; its name may
        // be in either case, while the other values must match exactly.
        const bool accepted = next == 0   ? value == "1.0"
                              : next == 1 ? equalsIgnoringCase(value, "utf-8")
                                          : value == "yes" || value == "no";
        if (!accepted) {
            return false;
        }
        ++next;
    }
}

bool PlainXMLScanner::openValue(char& quote)
{
    skipSpace();
    if (atEnd() || myDocument[myAt] != '=') {
        return false;
    }
    ++myAt;
    skipSpace();
    if (atEnd() || (myDocument[myAt] != '"' && myDocument[myAt] != '\'')) {
        return false;
    }
    // Leaves the cursor on the first character of the value; the caller needs the quote to
    // recognize the value's end.
    quote = myDocument[myAt++];
    return true;
}

void PlainXMLScanner::skipSpace()
{
    while (!atEnd() && isSpace(myDocument[myAt])) {
        ++myAt;
    }
}

bool PlainXMLScanner::misc()
{
    // Stops in front of the first thing that is neither space nor a comment and still returns
    // true; the caller decides whether that may stand there.
    for (;;) {
        skipSpace();
        if (!at("<!--")) {
            return true;
        }
        if (!comment()) {
            return false;
        }
    }
}

bool PlainXMLScanner::comment()
{
    myAt += 4;
    // character() appends whatever it checks, so the size is noted here to cut the comment's bytes
    // off again.
    const std::size_t store = myStore.size();
    for (;;) {
        if (atEnd()) {
            return false;
        }
        // Two hyphens may appear in a comment only as part of its end: "<!-- a -- b -->" is
        // refused, and so is an ending "--->".
        if (at("--")) {
            if (!at("-->")) {
                return false;
            }
            myAt += 3;
            // A comment's characters are checked, not kept.
            myStore.resize(store);
            return true;
        }
        if (!character()) {
            return false;
        }
    }
}

bool PlainXMLScanner::name(std::string_view& found)
{
    const std::size_t start = myAt;
    if (atEnd() || !isNameStart(myDocument[myAt])) {
        return false;
    }
    ++myAt;
    while (!atEnd() && isNameChar(myDocument[myAt])) {
        ++myAt;
    }
    // A name going on past ASCII is for the full tokenizer.
    if (!atEnd() && static_cast<unsigned char>(myDocument[myAt]) >= 0x80) {
        return false;
    }
    // The view is into the document, not the store, so it stays valid in myOpen and myAttributes
    // while the store is written.
    found = myDocument.substr(start, myAt - start);
    return true;
}

bool PlainXMLScanner::element()
{
    // Iterative: the depth is the document's, not the stack's.
    bool empty = false;
    if (atEnd() || myDocument[myAt] != '<' || !startTag(empty)) {
        return false;
    }
    // A root such as "<a/>" is complete at once and was not put on myOpen.
    if (empty) {
        return true;
    }
    // startTag() pushes and endTag() pops. The root's entry is the last to go, so an empty myOpen
    // means the root is closed, and input that ends sooner fails.
    while (!myOpen.empty()) {
        if (atEnd()) {
            return false;
        }
        if (myDocument[myAt] != '<') {
            if (!text()) {
                return false;
            }
        } else if (myAt + 1 < myDocument.size() && myDocument[myAt + 1] == '/') {
            if (!endTag()) {
                return false;
            }
        } else if (at("<!--")) {
            if (!comment()) {
                return false;
            }
        } else if (!startTag(empty)) {
            // A CDATA section or a processing instruction ends up here too, since neither '!' nor
            // '?' can start a name.
            return false;
        }
    }
    return true;
}

bool PlainXMLScanner::startTag(bool& empty)
{
    ++myAt;
    std::string_view tag;
    if (!name(tag)) {
        return false;
    }
    // The index of the tag's entry serves both the start and the end event, so the tag is stored
    // once.
    const std::size_t first = myOffsets.size();
    const std::size_t tagOffset = beginString();
    myStore.append(tag);
    endString();
    myOffsets.push_back(tagOffset);
    myAttributes.clear();
    for (;;) {
        const std::size_t before = myAt;
        skipSpace();
        if (atEnd()) {
            return false;
        }
        const char c = myDocument[myAt];
        // A '/' counts only directly before '>'; elsewhere it fails below as the start of a name.
        if (c == '>' || (c == '/' && myAt + 1 < myDocument.size() && myDocument[myAt + 1] == '>')) {
            empty = c == '/';
            myAt += empty ? 2 : 1;
            break;
        }
        std::string_view attribute;
        // An attribute needs space before it: in a="1"b="2" the cursor has not moved since the
        // closing quote, so the tag is refused.
        if (myAt == before || !name(attribute)) {
            return false;
        }
        // Names are compared as written: "a:x" and "b:x" count as different whatever their
        // prefixes are bound to.
        for (const std::string_view& earlier : myAttributes) {
            if (earlier == attribute) {
                return false;
            }
        }
        myAttributes.push_back(attribute);
        myOffsets.push_back(beginString());
        myStore.append(attribute);
        endString();
        char quote = 0;
        if (!openValue(quote)) {
            return false;
        }
        myOffsets.push_back(beginString());
        for (;;) {
            copyRun(plainBytes.value);
            if (atEnd()) {
                return false;
            }
            const char byte = myDocument[myAt];
            if (byte == quote) {
                ++myAt;
                break;
            }
            // A '<' is not allowed in a value even between quotes; "&lt;" is, as reference()
            // stores its character directly.
            if (byte == '<') {
                return false;
            }
            // A referenced character is kept as it is: "&#10;" stores a line feed, while a line
            // feed written directly becomes a space below.
            if (byte == '&') {
                if (!reference()) {
                    return false;
                }
            } else if (isSpace(byte)) {
                // Each white-space character is a space; a line end "\r\n" is one.
                myAt += at("\r\n") ? 2 : 1;
                myStore.push_back(' ');
            } else if (!character()) {
                return false;
            }
        }
        endString();
    }
    myOffsets.push_back(NoString);
    myEvents.push_back({Kind::Start, static_cast<std::uint32_t>(first), 0});
    if (empty) {
        // An empty element gives both events, so "<a/>" and "<a></a>" look the same to whoever
        // reads them.
        myEvents.push_back({Kind::End, static_cast<std::uint32_t>(first), 0});
    } else {
        myOpen.push_back({tag, first});
    }
    return true;
}

bool PlainXMLScanner::endTag()
{
    myAt += 2;
    std::string_view tag;
    // element() calls this only while myOpen has an entry, so back() is valid. The comparison
    // minds case: "</P>" does not close "<p>".
    if (!name(tag) || tag != myOpen.back().tag) {
        return false;
    }
    skipSpace();
    if (atEnd() || myDocument[myAt] != '>') {
        return false;
    }
    ++myAt;
    myEvents.push_back({Kind::End, static_cast<std::uint32_t>(myOpen.back().first), 0});
    myOpen.pop_back();
    return true;
}

bool PlainXMLScanner::text()
{
    const std::size_t start = myStore.size();
    // The comma operator copies a plain run before each test, so the body sees only a byte that
    // needs a decision. Everything up to the next '<' becomes one event; a comment in between
    // splits the text into two.
    while (copyRun(plainBytes.text), !atEnd() && myDocument[myAt] != '<') {
        const char c = myDocument[myAt];
        if (c == '&') {
            if (!reference()) {
                return false;
            }
        } else if (c == '\r') {
            // A lone "\r" becomes a line feed as well, and "\r\n" gives one, not two.
            myAt += at("\r\n") ? 2 : 1;
            myStore.push_back('\n');
        } else if (c == ']' && at("]]>")) {
            return false;
        } else if (!character()) {
            return false;
        }
    }
    // The length counts stored bytes, not those read: "a&amp;b" takes 7 bytes of the document and
    // gives 3.
    myEvents.push_back({Kind::Text, static_cast<std::uint32_t>(myOffsets.size()),
                        static_cast<std::uint32_t>(myStore.size() - start)});
    myOffsets.push_back(start);
    return true;
}

bool PlainXMLScanner::reference()
{
    ++myAt;
    // The ';' is part of each name, so an unfinished "&amp" matches none of them and is refused.
    static const struct {
        std::string_view name;
        char character;
    } predefined[] = {{"amp;", '&'}, {"lt;", '<'}, {"gt;", '>'}, {"quot;", '"'}, {"apos;", '\''}};
    for (const auto& entity : predefined) {
        if (at(entity.name)) {
            myAt += entity.name.size();
            myStore.push_back(entity.character);
            return true;
        }
    }
    if (!at("#")) {
        return false;
    }
    ++myAt;
    // Only a small x marks hexadecimal; in "&#X41;" the X is taken for a digit and refused.
    const bool hex = at("x");
    myAt += hex ? 1 : 0;
    std::uint32_t code = 0;
    std::size_t digits = 0;
    for (; !atEnd() && myDocument[myAt] != ';'; ++myAt, ++digits) {
        const char c = myDocument[myAt];
        int value = -1;
        if (c >= '0' && c <= '9') {
            value = c - '0';
        } else if (hex && c >= 'a' && c <= 'f') {
            value = c - 'a' + 10;
        } else if (hex && c >= 'A' && c <= 'F') {
            value = c - 'A' + 10;
        }
        // The code is tested before each step, so it can reach at most 0x10FFFF * 16 + 15, which
        // fits 32 bits however many digits follow. A final value that is too large is caught by
        // isXmlChar.
        if (value < 0 || code > 0x10FFFF) {
            return false;
        }
        code = code * (hex ? 16 : 10) + static_cast<std::uint32_t>(value);
    }
    // Refuses "&#;" for its lack of digits and "&#0;" because XML has no such character.
    if (atEnd() || digits == 0 || !isXmlChar(code)) {
        return false;
    }
    ++myAt;
    appendUtf8(myStore, code);
    return true;
}

bool PlainXMLScanner::character()
{
    const auto byte = [this](std::size_t i) { return static_cast<unsigned char>(myDocument[i]); };
    // Each caller has checked that the cursor is not at the end, so there is a byte to read.
    const unsigned char lead = byte(myAt);
    if (lead < 0x80) {
        if (lead < 0x20 && lead != '\t' && lead != '\n' && lead != '\r') {
            return false;
        }
        myStore.push_back(static_cast<char>(lead));
        ++myAt;
        return true;
    }
    std::size_t length = 0;
    std::uint32_t code = 0;
    // 0xC0 and 0xC1 could begin only overlong forms, and bytes above 0xF4 only codes past
    // 0x10FFFF, so they are no lead bytes.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return false;
    }
    if (myAt + length > myDocument.size()) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(myAt + i);
        if ((next & 0xC0) != 0x80) {
            return false;
        }
        // Each following byte adds six bits: 0xC3 0xA9 starts with 3 and becomes (3 << 6) | 0x29 =
        // 0xE9.
        code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms and surrogates are no characters.
    const std::uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    // For example, 0xE0 0x81 0x81 decodes to 0x41, which is below the 0x800 a three-byte form must
    // reach.
    if (code < least || (code >= 0xD800 && code <= 0xDFFF) || !isXmlChar(code)) {
        return false;
    }
    myStore.append(myDocument.substr(myAt, length));
    myAt += length;
    return true;
}
