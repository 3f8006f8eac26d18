/*
 * Compares the name as written, prefix included, without looking at the parser's namespaces.
 */
#include "core/foundation/xml/SimpleNamePredicate.h"

XMLParser::SimpleNamePredicate::SimpleNamePredicate(const std::string& name) : myName(name)
{
}

bool XMLParser::SimpleNamePredicate::matches(const XMLParser&, std::string_view name) const
{
    return name == myName;
}
