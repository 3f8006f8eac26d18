#pragma once

#include "reader/engine/layout/AreaMap.h"

#include <memory>

class Position;
class TextPage;

// What is shown: the left page (the only one in single mode) and the right
// page, and every placed area by its packed position number (the areas
// belong to the pages).
class Page {
public:
    Page();
    ~Page();
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    Position* getStartPosition() const;
    // Empties the area map, then clears both pages.
    void clear();
    // Trades pages and area maps with the other page.
    void swap(Page& other);

    std::unique_ptr<TextPage> leftPage;
    std::unique_ptr<TextPage> rightPage;
    AreaMap areaMap;
};
