#pragma once

#include <QtGlobal>

#include <map>
#include <memory>
#include <memory_resource>

class ElementArea;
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

    std::unique_ptr<TextPage> leftPage;
    std::unique_ptr<TextPage> rightPage;

private:
    // The map's nodes, taken from large blocks and given back all at once by
    // clear(): a page enters every character it shows. Declared before the map,
    // so it outlives it.
    std::pmr::monotonic_buffer_resource areaMemory{64 * 1024};

public:
    std::pmr::map<qint64, ElementArea*> areaMap{&areaMemory};
};
