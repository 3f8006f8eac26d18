#pragma once

#include <string>

// Namespace names the readers compare element and attribute names against.
// Made at program start and never changed, so every thread may read them.
class XMLNamespace {
public:
    static const std::string DublinCore;
    // The Dublin Core namespace of OEB 1.x packages.
    static const std::string DublinCoreLegacy;
    static const std::string XLink;
    static const std::string OpenPackagingFormat;
};
