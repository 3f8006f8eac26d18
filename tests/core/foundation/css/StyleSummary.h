/*
 * Turns a TextStyle into one line of name=value pairs that a test can compare as a string. Lengths
 * come first, in the order unitStyles iterates, then the keyword codes, then colours and the
 * image. List item number and cell spans do not appear, so a test that cares about them must check
 * the fields directly.
 */
#pragma once

#include "core/foundation/css/TextStyle.h"

#include <cstdio>
#include <string>
#include <utility>

// Only what is set, so an expectation stays readable.
inline std::string styleSummary(const TextStyle& style)
{
    std::string text;
    char number[32];
    for (const auto& [key, unit] : style.unitStyles) {
        // %g drops trailing zeros, so 2.0 prints as 2, and its six significant digits fit easily
        // in the buffer.
        std::snprintf(number, sizeof number, "%g", unit.value);
        text += TextStyle::getStyleName(key) + "=" + number + TextStyle::getSizeUnit(unit.unit) + " ";
    }
    const std::pair<const char*, int> codes[] = {
        {"align", style.textAlignment},      {"valign", style.verticalAlign},    {"decoration", style.textDecoration},
        {"fontStyle", style.fontStyle},      {"weight", style.fontWeight},       {"list", style.listStyleType},
        {"leftStyle", style.borderLeftStyle}, {"topStyle", style.borderTopStyle}, {"rightStyle", style.borderRightStyle},
        {"bottomStyle", style.borderBottomStyle},
    };
    // A code of 0 counts as unset, so a keyword that maps to 0 leaves no trace here.
    for (const auto& [name, code] : codes) {
        if (code != 0) {
            text += std::string(name) + "=" + std::to_string(code) + " ";
        }
    }
    const std::pair<const char*, const std::string*> texts[] = {
        {"color", &style.color},           {"background", &style.backgrondColor},
        {"image", &style.backgroundImage}, {"leftColor", &style.borderLeftColor},
        {"topColor", &style.borderTopColor}, {"rightColor", &style.borderRightColor},
        {"bottomColor", &style.borderBottomColor},
    };
    for (const auto& [name, value] : texts) {
        if (!value->empty()) {
            text += std::string(name) + "=" + *value + " ";
        }
    }
    // pop_back on an empty string is undefined, and a style with nothing set gets here with no
    // text.
    if (!text.empty()) {
        text.pop_back();
    }
    return text;
}
