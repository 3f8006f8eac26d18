#pragma once

#include "reader/engine/api/TextElement.h"

// The beginning of a text kind. One shared instance per kind for the whole
// process, never freed: paragraphs hold pointers to them and never delete them.
class TextControlElement : public TextElement {
public:
    // The one instance of the kind; safe from any thread.
    static TextControlElement* createTextControlElement(int code);

    int elementType() const override { return Control; }
    QTTextStyle* getTextStyle() const override { return nullptr; }
    int getCode() const { return code; }

private:
    explicit TextControlElement(int code) : code(code) {}

    const int code;
};
