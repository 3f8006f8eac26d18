/*
 * Fills a Book from package metadata while the document is parsed. A start tag of interest inside
 * the metadata section selects a state, character data gathers in buffer, and the end tag trims
 * the buffer and stores it in the field of that state. The cover id is an attribute, so it is
 * written at the start tag instead. The end of the metadata section interrupts the parse, leaving
 * the rest of the package unread.
 */
#include "core/parse/meta/OEBMetaInfoReader.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/text/UnicodeUtil.h"

namespace {

// "zh-CN" and "en_US" keep the language code only.
std::string languageCode(const std::string& language)
{
    // find gives npos when the mark is absent and substr then keeps the whole text, so "en" passes
    // through both cuts unchanged.
    const std::string code = language.substr(0, language.find('-'));
    return code.substr(0, code.find('_'));
}

} // namespace

OEBMetaInfoReader::OEBMetaInfoReader(Book* book)
    : book(book), logger(LogInstanceProducer::Instance()->create())
{
}

bool OEBMetaInfoReader::readMetainfo(const FileService& file)
{
    // Clears what an earlier read may have left. Fields are stored as their end tags arrive, so a
    // false result does not undo those already written.
    readState = ReadNothing;
    buffer.clear();
    if (readDocument(file)) {
        return true;
    }
    logger->print("OEBMetaInfoReader", "Reading book base info fail .....");
    return false;
}

void OEBMetaInfoReader::startElementHandler(const char* tag, const char** attributes)
{
    const std::string name = UnicodeUtil::toLower(tag);
    if (readState == ReadNothing) {
        if (isMetadataTag(name)) {
            readState = ReadMetadata;
        }
        return;
    }
    // Inside an element of interest, nested start tags do not change the state.
    if (readState != ReadMetadata) {
        return;
    }
    if (testDCTag("title", name)) {
        readState = ReadTitle;
    } else if (testDCTag("language", name)) {
        readState = ReadLanguage;
    } else if (testDCTag("publisher", name)) {
        readState = ReadPublisher;
    } else if (testDCTag("creator", name)) {
        readState = ReadAuthor;
    } else if (name == "meta") {
        readState = ReadMeta;
        const char* metaName = attributeValue(attributes, "name");
        const char* content = attributeValue(attributes, "content");
        if (metaName != nullptr && content != nullptr && UnicodeUtil::toLower(metaName) == "cover") {
            book->coverId = content;
        }
    }
}

void OEBMetaInfoReader::characterDataHandler(const char* text, std::size_t length)
{
    switch (readState) {
    case ReadAuthor:
    case ReadPublisher:
    case ReadTitle:
    case ReadLanguage:
        // Appended, since the text of one element may come in several calls.
        buffer.append(text, length);
        break;
    default:
        break;
    }
}

void OEBMetaInfoReader::endElementHandler(const char* tag)
{
    UnicodeUtil::utf8Trim(buffer);
    if (readState == ReadNothing) {
        return;
    }
    if (readState == ReadMetadata) {
        buffer.clear();
        if (isMetadataTag(UnicodeUtil::toLower(tag))) {
            readState = ReadNothing;
            interrupt();
        }
        return;
    }
    // A blank element is skipped, so it does not wipe a value that an earlier one gave.
    if (!buffer.empty()) {
        switch (readState) {
        case ReadAuthor:
            book->author = buffer;
            break;
        case ReadPublisher:
            book->publisher = buffer;
            break;
        case ReadTitle:
            book->title = buffer;
            break;
        case ReadLanguage:
            book->language = languageCode(buffer);
            break;
        default:
            break;
        }
    }
    // Whatever tag ends an element of interest closes it.
    buffer.clear();
    readState = ReadMetadata;
}
