#pragma once

#include "core/foundation/xml/NamePredicate.h"

// Accepts a name whose ASCII-lowered form equals the given name, which must
// itself be lower case (one built with "Body" accepts nothing).
class XMLParser::IgnoreCaseNamePredicate : public XMLParser::NamePredicate {
public:
    explicit IgnoreCaseNamePredicate(const std::string& lowerCaseName);

protected:
    bool matches(const XMLParser& parser, std::string_view name) const override;

private:
    const std::string myLowerCaseName;
};
