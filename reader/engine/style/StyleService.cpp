/*
 * Turns lengths with units into whole pixels through the core's TextStyle rule. The member
 * overloads replace a base of 0 with the reading font size and use the stored scale, while the
 * static ones take base and step as given. Font size and scale are copied at construction, so an
 * object made by forSettings does not follow later changes of the settings.
 */
#include "reader/engine/style/StyleService.h"

#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/api/TextElement.h"
#include "reader/engine/config/ConfigCoreService.h"

StyleService::StyleService(int fontSize, float scale) : fontSize(fontSize), scale(scale) {}

StyleService StyleService::forSettings(const ConfigCoreService* settings)
{
    const ReadAreaConfig config = settings->getCurrentReadAreaConfig();
    return StyleService(config.fontSize, config.scale);
}

int StyleService::getValueBySizeUnit(float number, TextStyle::SizeUnit unit, int base, float step)
{
    return TextStyle::getValueBySizeUnit(number, unit, base, step, base);
}

int StyleService::getValueBySizeUnit(float number, TextStyle::SizeUnit unit, int base) const
{
    if (number == 0.0f) {
        return fontSize;
    }
    return getValueBySizeUnit(number, unit, base == 0 ? fontSize : base, scale);
}

int StyleService::getValueBySizeUnit(const TextStyle::Unit* unit, int base) const
{
    if (unit == nullptr) {
        return 0;
    }
    // This calls the static rule directly, so a unit with value 0 does not turn into the reading
    // font size as it does in the overload that takes a number.
    return getValueBySizeUnit(static_cast<float>(unit->value), unit->unit, base == 0 ? fontSize : base, scale);
}

int StyleService::getValueBySizeUnit(const TextStyle::Unit* unit, int base, float step)
{
    return unit == nullptr ? 0 : getValueBySizeUnit(static_cast<float>(unit->value), unit->unit, base, step);
}

int StyleService::getTextSize(int kind, int size)
{
    switch (kind) {
    case 31: return size + 30;
    case 32: return size + 20;
    case 33: return size + 10;
    default: return size;
    }
}

bool StyleService::isStyleElement(const TextElement* element) { return element->elementType() == 4; }

bool StyleService::isControlElement(const TextElement* element) { return element->elementType() == 1; }
