/*
 * Decides whether a style needs saving by comparing every field with its default.
 */
#include "mindmap/model/NodeStyle.h"

const int NodeStyle::DefaultFontSize = 16;

bool NodeStyle::allDefault() const {
    return fontSize == DefaultFontSize && typeface.isEmpty() && color.isEmpty() &&
           background.isEmpty() && !bold && !italic && !underline && !strikeOut;
}
