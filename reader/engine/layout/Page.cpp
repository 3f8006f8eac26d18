/*
 * Creates, empties and exchanges the two page sides together with the map of their areas.
 */
#include "reader/engine/layout/Page.h"

#include "reader/engine/layout/TextPage.h"

#include <utility>

Page::Page() : leftPage(std::make_unique<TextPage>()), rightPage(std::make_unique<TextPage>()) {}

Page::~Page() = default;

Position* Page::getStartPosition() const { return &leftPage->start->position; }

void Page::clear()
{
    // The map goes first: it points at areas the pages delete next.
    areaMap.clear();
    leftPage->clear();
    rightPage->clear();
}

void Page::swap(Page& other)
{
    std::swap(leftPage, other.leftPage);
    std::swap(rightPage, other.rightPage);
    std::swap(areaMap, other.areaMap);
}
