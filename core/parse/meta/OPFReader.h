#pragma once

#include "core/foundation/xml/XMLParser.h"

#include <string_view>

// Base of the readers of an EPUB package document. Keeps the namespace map, so
// tag names reach the handlers with their prefixes and are tested against the
// package and Dublin Core namespaces in force. Tags are expected lower-cased.
class OPFReader : public XMLParser {
public:
    bool processNamespaces() const override;

    // The tag is name as written, or name in the package namespace.
    bool testOPFTag(std::string_view name, std::string_view tag) const;
    // The tag is name in the Dublin Core namespace, or in its older form.
    bool testDCTag(std::string_view name, std::string_view tag) const;
    // "metadata" in the package namespace, or the older "dc-metadata".
    bool isMetadataTag(std::string_view tag) const;
    // fullName is a non-empty prefix bound to ns, ':' and shortName.
    bool isNSName(std::string_view fullName, std::string_view shortName, std::string_view ns) const;
};
