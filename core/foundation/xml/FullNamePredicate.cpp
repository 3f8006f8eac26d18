/*
 * Matches a name by its local part and by the namespace its prefix is bound to in the parser at
 * the time of the call.
 */
#include "core/foundation/xml/FullNamePredicate.h"

XMLParser::FullNamePredicate::FullNamePredicate(const std::string& ns, const std::string& name)
    : myNamespaceName(ns), myName(name)
{
}

bool XMLParser::FullNamePredicate::matches(const XMLParser& parser, std::string_view name) const
{
    const std::size_t colon = name.find(':');
    // Stays empty for a name without a colon, which is then looked up under the empty prefix.
    std::string_view prefix;
    if (colon != std::string_view::npos) {
        prefix = name.substr(0, colon);
        name.remove_prefix(colon + 1);
    }
    if (name != myName) {
        return false;
    }
    const XMLParser::NamespaceMap& namespaces = parser.namespaces();
    const auto bound = namespaces.find(prefix);
    // An unbound prefix never matches, whatever namespace is wanted.
    return bound != namespaces.end() && bound->second == myNamespaceName;
}
