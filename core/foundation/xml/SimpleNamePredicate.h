#pragma once

#include "core/foundation/xml/NamePredicate.h"

// Accepts exactly the given name, byte for byte.
class XMLParser::SimpleNamePredicate : public XMLParser::NamePredicate {
public:
    explicit SimpleNamePredicate(const std::string& name);

protected:
    bool matches(const XMLParser& parser, std::string_view name) const override;

private:
    const std::string myName;
};
