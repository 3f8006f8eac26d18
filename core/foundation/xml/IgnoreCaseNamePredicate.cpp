/*
 * Compares a name with the stored one byte by byte, folding only A to Z of the incoming name, so
 * bytes past ASCII must match exactly and no locale plays a part.
 */
#include "core/foundation/xml/IgnoreCaseNamePredicate.h"

XMLParser::IgnoreCaseNamePredicate::IgnoreCaseNamePredicate(const std::string& lowerCaseName)
    : myLowerCaseName(lowerCaseName)
{
}

bool XMLParser::IgnoreCaseNamePredicate::matches(const XMLParser&, std::string_view name) const
{
    if (name.size() != myLowerCaseName.size()) {
        return false;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != myLowerCaseName[i]) {
            return false;
        }
    }
    return true;
}
