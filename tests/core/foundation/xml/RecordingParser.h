#pragma once

#include "core/foundation/xml/XMLParser.h"

#include <functional>
#include <string>

// Writes every event into one string: "<tag>", "</tag>" and the text between
// them (runs joined), and runs an optional hook at each start tag.
class RecordingParser : public XMLParser {
public:
    explicit RecordingParser(bool keepNamespaces = false) : keepNamespaces(keepNamespaces) {}

    void startElementHandler(const char* tag, const char** attributes) override
    {
        events += "<" + std::string(tag) + ">";
        if (onStart) {
            onStart(tag, attributes);
        }
    }
    void endElementHandler(const char* tag) override { events += "</" + std::string(tag) + ">"; }
    void characterDataHandler(const char* text, std::size_t length) override { events.append(text, length); }
    bool processNamespaces() const override { return keepNamespaces; }

    std::string events;
    std::function<void(const char* tag, const char** attributes)> onStart;

private:
    const bool keepNamespaces;
};
