#include "core/foundation/xml/XMLNamespace.h"

const std::string XMLNamespace::DublinCore = "http://purl.org/dc/elements/1.1/";
const std::string XMLNamespace::DublinCoreLegacy = "http://purl.org/metadata/dublin_core";
const std::string XMLNamespace::DublinCoreTerms = "http://purl.org/dc/terms/";
const std::string XMLNamespace::XLink = "http://www.w3.org/1999/xlink";
const std::string XMLNamespace::XHTML = "http://www.w3.org/1999/xhtml";
const std::string XMLNamespace::OpenPackagingFormat = "http://www.idpf.org/2007/opf";
const std::string XMLNamespace::Atom = "http://www.w3.org/2005/Atom";
const std::string XMLNamespace::OpenSearch = "http://a9.com/-/spec/opensearch/1.1/";
const std::string XMLNamespace::CalibreMetadata = "http://calibre.kovidgoyal.net/2009/metadata";
const std::string XMLNamespace::Opds = "http://opds-spec.org/2010/catalog";
const std::string XMLNamespace::DaisyNCX = "http://www.daisy.org/z3986/2005/ncx/";
const std::string XMLNamespace::Svg = "http://www.w3.org/2000/svg";
const std::string XMLNamespace::XMLEncryption = "http://www.w3.org/2001/04/xmlenc#";
const std::string XMLNamespace::XMLDigitalSignature = "http://www.w3.org/2000/09/xmldsig#";
const std::string XMLNamespace::EpubContainer = "urn:oasis:names:tc:opendocument:xmlns:container";
