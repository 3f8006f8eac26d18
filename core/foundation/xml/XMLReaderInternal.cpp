#include "core/foundation/xml/XMLReaderInternal.h"

#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/foundation/xml/XHTMLEntities.h"
#include "core/foundation/xml/XMLParser.h"

#include <algorithm>
#include <climits>
#include <random>
#include <strings.h>

// Entity-amplification protection arrived in expat 2.4.0; older libraries
// expand nested internal entities without limit.
#if XML_MAJOR_VERSION < 2 || (XML_MAJOR_VERSION == 2 && XML_MINOR_VERSION < 4)
#error "expat 2.4.0 or later is required"
#endif

namespace {

// The salt of expat's attribute hash tables. Left to itself, expat draws a new
// one from the system for every document (a system call each); one unguessable
// salt per process protects the tables as well.
unsigned long hashSalt()
{
    static const unsigned long salt = [] {
        std::random_device source;
        return (static_cast<unsigned long>(source()) << 32) ^ source();
    }();
    return salt;
}

// Code points of the bytes 0x80-0x9F in windows-1252. The five bytes the code
// page leaves undefined keep their C1 control value, as browsers decode them.
const int Windows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Documents declared ISO-8859-1 are read as windows-1252 (its superset for
// printable text); any other encoding expat lacks is refused, which stops the
// document with a logged error instead of misreading it.
int XMLCALL unknownEncoding(void*, const XML_Char* name, XML_Encoding* info)
{
    if (strcasecmp(name, "windows-1252") != 0) {
        return XML_STATUS_ERROR;
    }
    for (int byte = 0; byte < 256; ++byte) {
        info->map[byte] = (byte >= 0x80 && byte < 0xA0) ? Windows1252High[byte - 0x80] : byte;
    }
    info->data = nullptr;
    info->convert = nullptr;
    info->release = nullptr;
    return XML_STATUS_OK;
}

} // namespace

void XMLCALL XMLReaderInternal::startElement(void* parser, const XML_Char* tag, const XML_Char** attributes)
{
    static_cast<XMLParser*>(parser)->onStartElement(tag, attributes);
}

void XMLCALL XMLReaderInternal::endElement(void* parser, const XML_Char* tag)
{
    static_cast<XMLParser*>(parser)->onEndElement(tag);
}

void XMLCALL XMLReaderInternal::characterData(void* parser, const XML_Char* text, int length)
{
    static_cast<XMLParser*>(parser)->onCharacterData(text, static_cast<std::size_t>(length));
}

void XMLCALL XMLReaderInternal::skippedEntity(void* parser, const XML_Char* name, int isParameterEntity)
{
    // A reference to an XHTML entity becomes its character, in place; other
    // unknown names are dropped without stopping the document.
    const char32_t code = isParameterEntity ? 0 : XHTMLEntities::codePoint(name);
    if (code != 0) {
        char text[4];
        const int length = UnicodeUtil::ucs4ToUtf8(text, code);
        static_cast<XMLParser*>(parser)->onCharacterData(text, static_cast<std::size_t>(length));
    }
}

XMLReaderInternal::XMLReaderInternal(XMLParser& parser, const char* encoding)
    : myLogger(LogInstanceProducer::Instance()->create()),
      myParser(parser),
      myExpat(XML_ParserCreate(encoding))
{
}

XMLReaderInternal::~XMLReaderInternal()
{
    if (myExpat != nullptr) {
        XML_ParserFree(myExpat);
    }
}

void XMLReaderInternal::init(const char* encoding)
{
    myFailed = false;
    myStopped = false;
    if (myExpat == nullptr) {
        reportError("cannot create the XML tokenizer");
        return;
    }
    if (myInitialized) {
        XML_ParserReset(myExpat, encoding);
    }
    myInitialized = true;
    XML_SetHashSalt(myExpat, hashSalt());
    // An external DTD that is never read: references to entities the document
    // does not declare are not fatal but reach skippedEntity, which gives the
    // XHTML names (nbsp and the like) their characters. In attribute values
    // such references are dropped.
    XML_UseForeignDTD(myExpat, XML_TRUE);
    XML_SetUserData(myExpat, &myParser);
    XML_SetEncoding(myExpat, encoding);
    XML_SetElementHandler(myExpat, startElement, endElement);
    XML_SetCharacterDataHandler(myExpat, characterData);
    XML_SetSkippedEntityHandler(myExpat, skippedEntity);
    XML_SetUnknownEncodingHandler(myExpat, unknownEncoding, nullptr);
}

bool XMLReaderInternal::parseBuffer(const char* data, std::size_t length)
{
    while (!myFailed && !myStopped) {
        const int piece = static_cast<int>(std::min<std::size_t>(length, INT_MAX));
        myParsing = true;
        const enum XML_Status status = XML_Parse(myExpat, data, piece, XML_FALSE);
        myParsing = false;
        if (!checked(status) || static_cast<std::size_t>(piece) == length) {
            break;
        }
        data += piece;
        length -= static_cast<std::size_t>(piece);
    }
    return !myFailed && !myStopped;
}

char* XMLReaderInternal::pieceBuffer(std::size_t length)
{
    if (myFailed || myStopped) {
        return nullptr;
    }
    void* room = length <= INT_MAX ? XML_GetBuffer(myExpat, static_cast<int>(length)) : nullptr;
    if (room == nullptr) {
        reportError("no memory for a piece of " + std::to_string(length) + " bytes");
    }
    return static_cast<char*>(room);
}

bool XMLReaderInternal::parsePiece(std::size_t length)
{
    if (myFailed || myStopped) {
        return false;
    }
    myParsing = true;
    const enum XML_Status status = XML_ParseBuffer(myExpat, static_cast<int>(length), XML_FALSE);
    myParsing = false;
    return checked(status) && !myStopped;
}

bool XMLReaderInternal::finish()
{
    return !myFailed && !myStopped && checked(XML_Parse(myExpat, "", 0, XML_TRUE));
}

long long XMLReaderInternal::eventOffset() const
{
    return myExpat != nullptr ? static_cast<long long>(XML_GetCurrentByteIndex(myExpat)) : -1;
}

int XMLReaderInternal::eventLength() const
{
    return myExpat != nullptr ? XML_GetCurrentByteCount(myExpat) : 0;
}

void XMLReaderInternal::stop()
{
    // Expat accepts a stop only while it is parsing.
    if (myParsing && !myStopped) {
        myStopped = true;
        XML_StopParser(myExpat, XML_FALSE);
    }
}

bool XMLReaderInternal::checked(enum XML_Status status)
{
    if (status == XML_STATUS_ERROR && !myStopped) {
        const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(myExpat));
        reportError(text != nullptr ? text : "XML error");
    }
    return !myFailed;
}

void XMLReaderInternal::reportError(const std::string& cause)
{
    myFailed = true;
    std::string message = cause;
    if (myExpat != nullptr) {
        message += " at line " + std::to_string(XML_GetCurrentLineNumber(myExpat)) + " column " +
                   std::to_string(XML_GetCurrentColumnNumber(myExpat) + 1);
    }
    myLogger->print("XMLReaderInternal", message);
}
