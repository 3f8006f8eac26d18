#pragma once

#include "reader/engine/api/TextElement.h"
#include "reader/engine/style/QTTextStyle.h"

// A style that applies from here on; owns its style.
class TextStyleElement : public TextElement {
public:
    int elementType() const override { return Style; }
    QTTextStyle* getTextStyle() const override { return &style; }

private:
    mutable QTTextStyle style;
};
