#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

class ElementArea;
class QTTextStyle;
class TableRow;
class TextParagraphService;

// One laid-out line. While it is built, bottom holds its height and top is 0;
// after the page's vertical arrangement both are y coordinates. The areas
// belong to the TextPage that holds the line, the table row to the page too.
class TextLine {
public:
    TextLine() = default;
    explicit TextLine(TextParagraphService* paragraph) : paragraph(paragraph) {}

    void setTextParagraphService(TextParagraphService* p) { paragraph = p; }
    // No paragraph, nextElement -1, listStyleType 0, left to right, no areas
    // (not deleted).
    void clear();
    // The UTF-8 text of the line's character areas, in order.
    std::string getText() const;

    TextParagraphService* paragraph = nullptr;
    QTTextStyle* style = nullptr;
    bool bordered = false;
    // {left, top, right, bottom}, inclusive; the frame of a block that begins
    // on this line or of a rule line.
    std::unique_ptr<std::array<int, 4>> blockRect;
    int marginTop = 0;
    int marginBottom = 0;
    int bottom = 0;
    int top = 0;
    int boxTop = 0;
    int textTop = 0;
    int boxBottom = 0;
    int textBottom = 0;
    int extraLeading = 0;
    TableRow* tableRow = nullptr;
    int listItemNumber = -1;
    int listStyleType = 0;
    bool endsWithBreak = false;
    bool rule = false;
    bool full = false;
    // Its paragraph reads right to left (set with the areas' places in
    // reading order).
    bool rightToLeft = false;
    int nextElement = -1;
    std::vector<ElementArea*> areas;
};
