#pragma once

#include "core/foundation/xml/NamePredicate.h"

// Accepts a possibly prefixed name whose prefix ("" when there is none) is
// bound to the namespace in the parser's current map and whose rest is the
// local name.
class XMLParser::FullNamePredicate : public XMLParser::NamePredicate {
public:
    FullNamePredicate(const std::string& ns, const std::string& name);

protected:
    bool matches(const XMLParser& parser, std::string_view name) const override;

private:
    const std::string myNamespaceName;
    const std::string myName;
};
