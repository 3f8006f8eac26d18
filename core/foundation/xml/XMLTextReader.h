#pragma once

#include "core/foundation/xml/IgnoreCaseNamePredicate.h"
#include "core/foundation/xml/XMLParser.h"

#include <string>

// Collects a document's character data, from the first element named
// startTag (ASCII case ignored) onward, into the caller's buffer. An empty
// start tag collects from the beginning.
class XMLTextReader : public XMLParser {
public:
    XMLTextReader(std::string& buffer, const std::string& startTag);

    void startElementHandler(const char* tag, const char** attributes) override;
    void characterDataHandler(const char* text, std::size_t length) override;

private:
    std::string& myBuffer;
    const IgnoreCaseNamePredicate myStartTag;
    bool myStarted;
};
