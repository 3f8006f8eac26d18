/*
 * Follows the parser's events through a small state machine: map, entry, label, text, and back out
 * again. The stack of open entries gives each new entry its parent and level, and the top of the
 * stack receives the label text and link. Elements that the current state does not expect are
 * passed over without changing it.
 */
#include "core/parse/epub/NCXReader.h"

#include "core/foundation/xml/MiscUtil.h"
#include "core/parse/xhtml/AttributeNumber.h"

#include <cstring>

void NCXReader::startElementHandler(const char* tag, const char** attributes)
{
    const std::string_view name = localName(tag);
    switch (readState) {
    case ReadNothing:
        if (name == "navMap") {
            readState = ReadMap;
        }
        break;
    case ReadMap:
        if (name == "navPoint") {
            navigationMap.push_back(addPoint(attributes));
            readState = ReadPoint;
        }
        break;
    case ReadPoint:
        if (name == "navPoint") {
            // Taken before addPoint, which pushes the new entry on the stack and would make it its
            // own parent. In this state the stack holds at least one entry.
            NavPoint* parent = openEntries.back();
            parent->children.push_back(addPoint(attributes));
        } else if (name == "navLabel") {
            readState = ReadLabel;
        } else if (name == "content") {
            if (const char* src = attributeValue(attributes, "src")) {
                // Appended, so the links of several content elements in one entry run together.
                openEntries.back()->contentHref += MiscUtil::decodeHtmlURL(src);
            }
        }
        break;
    case ReadLabel:
        if (name == "text") {
            readState = ReadText;
        }
        break;
    case ReadText:
        break;
    }
}

void NCXReader::endElementHandler(const char* tag)
{
    const std::string_view name = localName(tag);
    switch (readState) {
    case ReadNothing:
        break;
    case ReadMap:
        if (name == "navMap") {
            readState = ReadNothing;
        }
        break;
    case ReadPoint:
        if (name == "navPoint") {
            NavPoint* point = openEntries.back();
            if (point->text.empty()) {
                point->text = "...";
            }
            openEntries.pop_back();
            // After a nested entry its parent is open again and may still bring a label, a link or
            // more children.
            readState = openEntries.empty() ? ReadMap : ReadPoint;
        }
        break;
    case ReadLabel:
        if (name == "navLabel") {
            readState = ReadPoint;
        }
        break;
    case ReadText:
        if (name == "text") {
            readState = ReadLabel;
        }
        break;
    }
}

void NCXReader::characterDataHandler(const char* text, std::size_t length)
{
    if (readState == ReadText) {
        // The parser may hand over one text in several runs.
        openEntries.back()->text.append(text, length);
    }
}

int NCXReader::parsePlayOrder(const char* text)
{
    return AttributeNumber::leading(text);
}

std::string_view NCXReader::localName(const char* tag)
{
    const char* colon = std::strrchr(tag, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(tag);
}

NavPoint* NCXReader::addPoint(const char** attributes)
{
    int playOrder;
    if (const char* value = attributeValue(attributes, "playOrder")) {
        playOrder = parsePlayOrder(value);
    } else {
        // A written play order does not advance the counter: entries with none, "7" and none get
        // 0, 7 and 1.
        playOrder = playOrderCounter++;
    }
    // The stack's size before the push is the level: 0 for a top entry, 1 for its child.
    points.push_back(std::make_unique<NavPoint>(playOrder, openEntries.size()));
    NavPoint* point = points.back().get();
    openEntries.push_back(point);
    return point;
}
