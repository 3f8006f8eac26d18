/*
 * Switches collecting on at the first element the start tag accepts and from then on appends
 * character data to the caller's string; an end tag does not switch it off.
 */
#include "core/foundation/xml/XMLTextReader.h"

#include "core/foundation/text/UnicodeUtil.h"

XMLTextReader::XMLTextReader(std::string& buffer, const std::string& startTag)
    : myBuffer(buffer), myStartTag(UnicodeUtil::toLower(startTag)), myStarted(startTag.empty())
{
}

void XMLTextReader::startElementHandler(const char* tag, const char**)
{
    if (!myStarted && myStartTag.accepts(*this, tag)) {
        myStarted = true;
    }
}

void XMLTextReader::characterDataHandler(const char* text, std::size_t length)
{
    if (myStarted) {
        myBuffer.append(text, length);
    }
}
