#pragma once

#include "core/foundation/xml/XMLParser.h"
#include "core/parse/epub/NavPoint.h"

#include <memory>
#include <string_view>
#include <vector>

// Reads the navigation map of an NCX document into a tree of NavPoints.
// Prefixes are dropped from tag names whatever namespace they name; page
// lists and other navigation lists are ignored.
class NCXReader : public XMLParser {
public:
    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    void characterDataHandler(const char* text, std::size_t length) override;

    // The top-level entries in document order; they live as long as the reader.
    const std::vector<NavPoint*>& catalog() const { return navigationMap; }

    // The value of a "playOrder" text, read like every other number in markup.
    static int parsePlayOrder(const char* text);

private:
    enum ReadState {
        ReadNothing = 0,
        ReadMap = 1,
        ReadPoint = 2,
        ReadLabel = 3,
        ReadText = 5,
    };

    static std::string_view localName(const char* tag);
    NavPoint* addPoint(const char** attributes);

    // Gives the play order of entries that carry none; shared by all levels.
    int playOrderCounter = 0;
    // Every entry, in document order.
    std::vector<std::unique_ptr<NavPoint>> points;
    std::vector<NavPoint*> navigationMap;
    std::vector<NavPoint*> openEntries;
    ReadState readState = ReadNothing;
};
