/*
 * Gathers the identifiers of a package by moving through three states: outside the metadata,
 * inside it, and inside one identifier. Text is kept in buffer just in the last state, and the
 * identifier's end tag trims it and adds it to the result. The end of the metadata section
 * interrupts the parse.
 */
#include "core/parse/meta/OEBSimpleIdReader.h"

#include "core/foundation/text/UnicodeUtil.h"

std::string OEBSimpleIdReader::readId(const FileService& file)
{
    buffer.clear();
    identifiers.clear();
    readState = ReadNothing;
    readDocument(file);
    return identifiers;
}

void OEBSimpleIdReader::startElementHandler(const char* tag, const char**)
{
    if (readState == ReadNothing) {
        if (isMetadataTag(UnicodeUtil::toLower(tag))) {
            readState = ReadMetadata;
        }
    } else if (readState == ReadMetadata && testDCTag("identifier", UnicodeUtil::toLower(tag))) {
        readState = ReadIdentifier;
    }
}

void OEBSimpleIdReader::characterDataHandler(const char* text, std::size_t length)
{
    if (readState == ReadIdentifier) {
        buffer.append(text, length);
    }
}

void OEBSimpleIdReader::endElementHandler(const char* tag)
{
    if (readState == ReadMetadata) {
        if (isMetadataTag(UnicodeUtil::toLower(tag))) {
            readState = ReadNothing;
            interrupt();
        }
    } else if (readState == ReadIdentifier) {
        UnicodeUtil::utf8Trim(buffer);
        if (!buffer.empty()) {
            // The space goes in only before a second or later entry: " a ", a blank one and "b"
            // give "a b".
            if (!identifiers.empty()) {
                identifiers += ' ';
            }
            identifiers += buffer;
        }
        buffer.clear();
        readState = ReadMetadata;
    }
}
