/*
 * Looks up an attribute for the tag actions, testing for null before reading the first character.
 */
#include "core/parse/xhtml/XHTMLTagAction.h"

#include "core/foundation/xml/XMLParser.h"

const char* XHTMLTagAction::nonEmptyAttribute(const char** attributes, const char* name)
{
    const char* value = XMLParser::attributeValue(attributes, name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}
