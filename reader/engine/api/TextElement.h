#pragma once

class QTTextStyle;

// One element of a loaded paragraph; selection and marks address elements by
// their index in the paragraph.
class TextElement {
public:
    // Type codes (3 is not used).
    static constexpr int Word = 0;
    static constexpr int Control = 1;
    static constexpr int Image = 2;
    static constexpr int Style = 4;
    static constexpr int ControlEnd = 5;

    virtual ~TextElement() = default;
    virtual int elementType() const = 0;
    // The style that applies to the element, or null.
    virtual QTTextStyle* getTextStyle() const = 0;
};
