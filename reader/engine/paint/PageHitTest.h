#pragma once

#include <QPair>
#include <QPoint>
#include <QtGlobal>

#include <vector>

class ElementArea;
class Page;
class Stress;
class TextLine;
struct ReadAreaConfig;

// Which element area of the shown page lies under a point or at a position.
class PageHitTest {
public:
    // The area under the point: the right page when x lies beyond one page
    // width, a line whose band (widened by half the line space) holds y, and
    // on it the first area within the word space of x. Not exact: a point at
    // or right of a line's last area takes that area.
    static ElementArea* findElementFromPoint(Page* page, bool exact, const QPoint& point, const ReadAreaConfig& config);
    // The area with the packed position number, or null.
    static ElementArea* findElementArea(const std::vector<TextLine*>& lines, qint64 number);
    // The areas of the stress's start and end on either page; null for an end
    // not shown.
    static QPair<ElementArea*, ElementArea*> findElementForBothEnd(Page* page, const Stress* stress);
};
