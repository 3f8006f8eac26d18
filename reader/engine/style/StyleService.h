#pragma once

#include "core/foundation/css/TextStyle.h"

class ConfigCoreService;
class TextElement;

// Lengths of the block data in whole pixels against the reading font size of
// the book being laid out. The rule is the core's own, so the engine places
// text exactly where the core's paginator counted it.
class StyleService {
public:
    // fontSize is the book's reading font size in pixels, scale its reading
    // area's scale.
    StyleService(int fontSize, float scale);
    // The current reading font size and scale of the book's own settings.
    static StyleService forSettings(const ConfigCoreService* settings);

    // The length rule: number v in unit against base b with step s.
    static int getValueBySizeUnit(float number, TextStyle::SizeUnit unit, int base, float step);
    // A number of exactly 0 gives the reading font size whatever the unit (an
    // unset font size stands for the reading font size); a base of 0 is the
    // reading font size.
    int getValueBySizeUnit(float number, TextStyle::SizeUnit unit, int base) const;
    // 0 for a null unit; a base of 0 is the reading font size.
    int getValueBySizeUnit(const TextStyle::Unit* unit, int base) const;
    static int getValueBySizeUnit(const TextStyle::Unit* unit, int base, float step);

    // Size + 30, + 20, + 10 for the kinds 31, 32, 33; the size otherwise.
    static int getTextSize(int kind, int size);
    static bool isStyleElement(const TextElement* element);
    static bool isControlElement(const TextElement* element);

    int getFontSize() const { return fontSize; }
    float getScale() const { return scale; }

private:
    int fontSize;
    float scale;
};
