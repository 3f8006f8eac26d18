/*
 * Hands out the markers that begin a text kind, building each kind's instance on its first
 * request.
 */
#include "reader/engine/element/TextControlElement.h"

#include "reader/engine/element/SharedElementTable.h"

TextControlElement* TextControlElement::createTextControlElement(int code)
{
    static SharedElementTable<TextControlElement> controlElementMap;
    return controlElementMap.get(code, [](int kind) { return new TextControlElement(kind); });
}
