#pragma once

#include "reader/engine/api/TextElement.h"

// The end of a text kind, shared like TextControlElement. A decoded paragraph
// holds none: an end entry leaves no element.
class TextControlEndElement : public TextElement {
public:
    static TextControlEndElement* createTextControlEndElement(int code);

    int elementType() const override { return ControlEnd; }
    QTTextStyle* getTextStyle() const override { return nullptr; }
    int getCode() const { return code; }

private:
    explicit TextControlEndElement(int code) : code(code) {}

    const int code;
};
