#include "reader/engine/layout/ElementArea.h"

#include "reader/engine/api/TextElement.h"

void ElementArea::setElementAreaValue(int block, int paragraph, int element, TextElement* e, int x1, int x2, int y1,
                                      int y2)
{
    position.setPosition(block, paragraph, element);
    this->element = e;
    xStart = x1;
    xEnd = x2;
    yStart = y1;
    yEnd = y2;
    marked = false;
}

void ElementArea::setElementAreaValue(int block, int paragraph, int element, TextElement* e, int x1, int x2)
{
    setElementAreaValue(block, paragraph, element, e, x1, x2, 0, 0);
}

void ElementArea::setElementAreaValue(int block, int paragraph, int element, TextElement* e)
{
    setElementAreaValue(block, paragraph, element, e, 0, 0, 0, 0);
}

QTTextStyle* ElementArea::getTextStyle() const { return element == nullptr ? nullptr : element->getTextStyle(); }

bool ElementArea::contains(int x, int y) const { return xStart <= x && x <= xEnd && yStart <= y && y <= yEnd; }
