/*
 * Gathers the attribute's declarations as views into its text, then builds the style while that
 * text still exists.
 */
#include "core/foundation/css/StyleSheetSingleStyleParser.h"

#include "core/foundation/css/StyleSheetParser.h"

std::unique_ptr<TextStyle> StyleSheetSingleStyleParser::parseSingleEntry(const char* text)
{
    StyleSheetParser::Declarations declarations;
    if (text != nullptr) {
        StyleSheetParser::addDeclarations(text, true, declarations);
    }
    return StyleSheetParser::createTextStyle(declarations);
}
