/*
 * Hands out end markers from a table of its own, so they never mix with the begin markers.
 */
#include "reader/engine/element/TextControlEndElement.h"

#include "reader/engine/element/SharedElementTable.h"

TextControlEndElement* TextControlEndElement::createTextControlEndElement(int code)
{
    static SharedElementTable<TextControlEndElement> controlEndElementMap;
    return controlEndElementMap.get(code, [](int kind) { return new TextControlEndElement(kind); });
}
