#pragma once

#include "core/foundation/xml/NamePredicate.h"

// Accepts a name whose text after the first ':' (or the whole name) is the
// given name, whatever the prefix is bound to.
class XMLParser::BrokenNamePredicate : public XMLParser::NamePredicate {
public:
    explicit BrokenNamePredicate(const std::string& name);

protected:
    bool matches(const XMLParser& parser, std::string_view name) const override;

private:
    const std::string myName;
};
