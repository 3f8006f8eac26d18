/*
 * Tests package tags by namespace and short name, so the prefix a package chooses does not matter.
 */
#include "core/parse/meta/OPFReader.h"

#include "core/foundation/xml/XMLNamespace.h"

bool OPFReader::processNamespaces() const
{
    return true;
}

bool OPFReader::testOPFTag(std::string_view name, std::string_view tag) const
{
    return tag == name || testTag(XMLNamespace::OpenPackagingFormat, name, tag);
}

bool OPFReader::testDCTag(std::string_view name, std::string_view tag) const
{
    return testTag(XMLNamespace::DublinCore, name, tag) || testTag(XMLNamespace::DublinCoreLegacy, name, tag);
}

bool OPFReader::isMetadataTag(std::string_view tag) const
{
    return testTag(XMLNamespace::OpenPackagingFormat, "metadata", tag) || tag == "dc-metadata";
}

bool OPFReader::isNSName(std::string_view fullName, std::string_view shortName, std::string_view ns) const
{
    // The length test demands a prefix: for "item", both "item" (4) and ":item" (5) fail, while
    // "o:item" (6) goes on to the namespace test.
    return fullName.size() > shortName.size() + 1 && testTag(ns, shortName, fullName);
}
