/*
 * Defines the namespace names as plain strings to be compared by their characters; nothing here
 * opens them as addresses.
 */
#include "core/foundation/xml/XMLNamespace.h"

const std::string XMLNamespace::DublinCore = "http://purl.org/dc/elements/1.1/";
const std::string XMLNamespace::DublinCoreLegacy = "http://purl.org/metadata/dublin_core";
const std::string XMLNamespace::XLink = "http://www.w3.org/1999/xlink";
const std::string XMLNamespace::OpenPackagingFormat = "http://www.idpf.org/2007/opf";
