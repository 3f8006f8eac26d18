/*
 * Passes stream callbacks straight on to the parser, adding no checks.
 */
#include "core/foundation/xml/XMLReaderHandler.h"

#include "core/foundation/xml/XMLParser.h"

// Only a reference is kept, so the parser must outlive this handler.
XMLReaderHandler::XMLReaderHandler(XMLParser& parser) : myParser(parser)
{
}

void XMLReaderHandler::initialize(const char* encoding)
{
    myParser.initialize(encoding);
}

void XMLReaderHandler::shutdown()
{
    myParser.shutdown();
}

bool XMLReaderHandler::handleBuffer(const char* data, std::size_t length)
{
    return myParser.readFromBuffer(data, length);
}
