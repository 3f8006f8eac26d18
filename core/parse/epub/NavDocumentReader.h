#pragma once

#include "core/foundation/xml/XMLParser.h"
#include "core/parse/epub/NavPoint.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Reads the table of contents of an EPUB 3 navigation document into a tree of
// NavPoints in document order (play orders 0, 1, 2 …): each list item of the
// nav whose epub:type holds "toc" (else of the first nav without a type)
// becomes an entry, its nested list its children. Landmarks, page lists and
// other typed navs are left out. An entry's title is its link's or heading
// span's text, as written (the catalog folds every title to one line); a
// heading without a link leads where its first linked entry below does.
class NavDocumentReader : public XMLParser {
public:
    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    void characterDataHandler(const char* text, std::size_t length) override;

    // The top-level entries; they live as long as the reader.
    const std::vector<NavPoint*>& catalog() const;

    // Whether a blank-separated list of tokens (an attribute's) holds token.
    static bool hasToken(const char* list, std::string_view token);

private:
    // The navs read, each with its entries, the one chosen by its type.
    struct Nav {
        bool isToc = false;
        std::vector<NavPoint*> top;
    };

    static std::string_view localName(const char* tag);
    void startEntry();
    void endEntry();

    std::vector<std::unique_ptr<NavPoint>> points;
    std::vector<Nav> navs;
    // Depth of the open nav element (0: outside any nav we read).
    int depth = 0;
    int navDepth = 0;
    std::vector<NavPoint*> openEntries;
    // Inside the label (link or span) of the top open entry, and its depth.
    int labelDepth = 0;
    int playOrder = 0;
};
