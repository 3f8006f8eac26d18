#pragma once

#include "core/foundation/xml/XMLParser.h"

#include <map>
#include <string>
#include <vector>

// Lists the content files of an EPUB package in spine order: the manifest
// hrefs of the spine's itemrefs, as written in the package. Read a package
// with readDocument. Tag names are matched without namespaces, so prefixed
// package tags are not recognised.
class XHTMLFilesCollector : public XMLParser {
public:
    // Appends to files, which must outlive the collector.
    explicit XHTMLFilesCollector(std::vector<std::string>& files);

    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;

private:
    enum ReadState {
        ReadNothing = 0,
        ReadManifest = 1,
        ReadSpine = 2,
    };

    std::vector<std::string>& files;
    std::map<std::string, std::string> idToHref;
    ReadState readState = ReadNothing;
};
