#include "core/parse/meta/OPFReader.h"

#include "core/foundation/xml/XMLNamespace.h"

bool OPFReader::processNamespaces() const
{
    return true;
}

bool OPFReader::testOPFTag(const std::string& name, const std::string& tag) const
{
    return tag == name || testTag(XMLNamespace::OpenPackagingFormat, name, tag);
}

bool OPFReader::testDCTag(const std::string& name, const std::string& tag) const
{
    return testTag(XMLNamespace::DublinCore, name, tag) || testTag(XMLNamespace::DublinCoreLegacy, name, tag);
}

bool OPFReader::isMetadataTag(const std::string& tag) const
{
    return testTag(XMLNamespace::OpenPackagingFormat, "metadata", tag) || tag == "dc-metadata";
}

bool OPFReader::isNSName(const std::string& fullName, const std::string& shortName, const std::string& ns) const
{
    return fullName.size() > shortName.size() + 1 && testTag(ns, shortName, fullName);
}
