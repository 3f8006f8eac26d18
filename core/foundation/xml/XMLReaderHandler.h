#pragma once

#include "core/foundation/xml/AsynchronousInputStream.h"

class XMLParser;

// Feeds the buffers of an AsynchronousInputStream to one parser.
class XMLReaderHandler : public AsynchronousInputStream::Handler {
public:
    explicit XMLReaderHandler(XMLParser& parser);

    void initialize(const char* encoding) override;
    void shutdown() override;
    bool handleBuffer(const char* data, std::size_t length) override;

private:
    XMLParser& myParser;
};
