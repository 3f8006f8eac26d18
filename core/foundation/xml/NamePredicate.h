#pragma once

#include "core/foundation/xml/XMLParser.h"

#include <string>
#include <string_view>

// States how an element or attribute name must match. Both forms of accepts
// give the same answer; the first takes expat's names without a copy.
class XMLParser::NamePredicate {
public:
    virtual ~NamePredicate() = default;

    virtual bool accepts(const XMLParser& parser, const char* name) const { return matches(parser, name); }
    virtual bool accepts(const XMLParser& parser, const std::string& name) const { return matches(parser, name); }

protected:
    virtual bool matches(const XMLParser& parser, std::string_view name) const = 0;
};
