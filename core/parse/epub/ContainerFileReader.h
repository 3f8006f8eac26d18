#pragma once

#include "core/foundation/xml/XMLParser.h"

#include <string>

// Reads an EPUB's "META-INF/container.xml" up to the first rootfile element
// that names a package file. Tag names keep their prefixes, so a prefixed
// rootfile tag does not count.
class ContainerFileReader : public XMLParser {
public:
    void startElementHandler(const char* tag, const char** attributes) override;

    // The first rootfile's "full-path" as written; empty until one is found.
    const std::string& rootPath() const { return root; }

private:
    std::string root;
};
