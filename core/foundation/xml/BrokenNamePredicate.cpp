/*
 * Compares names without consulting the parser: for the name p, both p and a:p match, but a:b:p
 * does not.
 */
#include "core/foundation/xml/BrokenNamePredicate.h"

XMLParser::BrokenNamePredicate::BrokenNamePredicate(const std::string& name) : myName(name)
{
}

bool XMLParser::BrokenNamePredicate::matches(const XMLParser&, std::string_view name) const
{
    const std::size_t colon = name.find(':');
    if (colon != std::string_view::npos) {
        name.remove_prefix(colon + 1);
    }
    return name == myName;
}
