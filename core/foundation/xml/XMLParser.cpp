#include "core/foundation/xml/XMLParser.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/io/StringInputStream.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/text/DocumentEncoding.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/foundation/xml/NamePredicate.h"
#include "core/foundation/xml/PlainXMLScanner.h"
#include "core/foundation/xml/XMLReaderHandler.h"
#include "core/foundation/xml/XMLReaderInternal.h"

#include <algorithm>
#include <cstring>

namespace {

// The tokenizer gets pieces this large; small pieces cost a call each, large
// ones delay a cancel.
const std::size_t PieceSize = 64 * 1024;
// How much of the document's head is searched for the XML declaration.
const std::size_t SniffSize = 256;
// The largest document read whole for a scan: a longer one (a hostile
// package) streams through the tokenizer, which holds a piece at a time.
const std::size_t ScanLimit = 4 * 1024 * 1024;
// The most of a document converted from another character set, which is read
// whole: beyond any book's chapter, and short of what a hostile entry could
// make the conversion hold.
const std::size_t ConvertLimit = 32 * 1024 * 1024;

const std::shared_ptr<const XMLParser::NamespaceMap>& emptyNamespaces()
{
    static const std::shared_ptr<const XMLParser::NamespaceMap> empty =
        std::make_shared<const XMLParser::NamespaceMap>();
    return empty;
}

} // namespace

XMLParser::XMLParser(const char* encoding)
    : myInternal(std::make_unique<XMLReaderInternal>(*this, encoding)),
      myLogger(LogInstanceProducer::Instance()->create())
{
}

XMLParser::~XMLParser() = default;

void XMLParser::startElementHandler(const char*, const char**)
{
}

void XMLParser::endElementHandler(const char*)
{
}

void XMLParser::characterDataHandler(const char*, std::size_t)
{
}

bool XMLParser::processNamespaces() const
{
    return false;
}

bool XMLParser::plainMarkupExpected() const
{
    return false;
}

bool XMLParser::readDocument(const FileService& file)
{
    return readDocument(file.inputStream().get());
}

bool XMLParser::readDocument(InputStream* stream)
{
    if (stream == nullptr || !stream->open()) {
        myLogger->print("readDocument", "inputStream == 0 || !inputStream->open()");
        return false;
    }
    myDocumentBytes = 0;
    char head[SniffSize];
    const std::size_t headLength = stream->read(head, SniffSize);
    if (!myDecoding) {
        myDecoded.clear();
        myDecoded.shrink_to_fit();
        const std::string charset = DocumentEncoding::ofXml(head, headLength);
        if (!charset.empty()) {
            return readDecoded(*stream, head, headLength, charset);
        }
    }
    const char* encoding = nullptr;
    if (!sniffEncoding(head, headLength, encoding)) {
        stream->close();
        return false;
    }

    initialize(encoding);
    bool scanned = false;
    const bool wellFormed = encoding == nullptr && plainMarkupExpected()
                                ? readWhole(*stream, head, headLength, scanned)
                                : readPieces(*stream, head, headLength);
    if (wellFormed && !myInterrupted && !scanned) {
        if (stream->failed()) {
            myInternal->reportError("damaged input data ends the document");
        } else {
            myInternal->finish();
        }
    }
    stream->close();
    shutdown();
    return true;
}

bool XMLParser::readDecoded(InputStream& stream, const char* head, std::size_t headLength, const std::string& charset)
{
    std::string bytes(head, headLength);
    for (bool whole = headLength < SniffSize; !whole;) {
        char more = 0;
        if (bytes.size() >= ConvertLimit) {
            if (stream.read(&more, 1) == 1) {
                myLogger->print("readDocument", "document in " + charset + " cut at " +
                                                    std::to_string(ConvertLimit) + " bytes to be converted");
            }
            break;
        }
        const std::size_t before = bytes.size();
        const std::size_t piece = std::min(PieceSize, ConvertLimit - before);
        bytes.resize(before + piece);
        const std::size_t length = stream.read(&bytes[before], piece);
        bytes.resize(before + length);
        whole = length < piece;
    }
    // A damaged entry ends where its bytes do, a document too long where the
    // limit cuts it: the tokenizer finds the document cut short there.
    stream.close();
    // A set this system cannot convert: read as UTF-8, as before there was a
    // conversion, so its markup still comes through.
    if (!DocumentEncoding::toUtf8(charset, bytes, myDecoded)) {
        myLogger->print("readDocument", "no conversion from " + charset + ", read as UTF-8");
        myDecoded = std::move(bytes);
    }
    StringInputStream decoded(myDecoded.data(), myDecoded.size());
    myDecoding = true;
    const bool read = readDocument(&decoded);
    myDecoding = false;
    return read;
}

bool XMLParser::readPieces(InputStream& stream, const char* head, std::size_t headLength)
{
    // A cancel ends the read as an interrupt does.
    const auto stopped = [this] {
        if (myCancel != nullptr && myCancel->load()) {
            myInterrupted = true;
        }
        return myInterrupted;
    };
    std::size_t piece = PieceSize;
    for (;;) {
        if (stopped()) {
            return true;
        }
        // The stream is read straight into the tokenizer's own buffer, which
        // it would otherwise copy every piece into.
        char* into = myInternal->pieceBuffer(piece);
        if (into == nullptr) {
            return myInternal->wellFormed();
        }
        std::size_t length = 0;
        if (head != nullptr) {
            // The sniffed head is the start of the first piece, so the stream
            // is never sought back (costly for compressed entries).
            std::memcpy(into, head, headLength);
            length = headLength;
            if (headLength == SniffSize) {
                length += stream.read(into + SniffSize, piece - SniffSize);
            }
            head = nullptr;
        } else {
            length = stream.read(into, piece);
        }
        myEvents = 0;
        myDocumentBytes += length;
        if (!myInternal->parsePiece(length)) {
            return myInternal->wellFormed();
        }
        if (length < piece || stopped()) {
            return true;
        }
        // A piece that gave no callback ended inside one token (a comment, a
        // start tag with a huge attribute). The tokenizer scans such a token
        // again from its start with every piece, so the pieces double while
        // it lasts: the scans then add up to a few times its length.
        piece = myEvents == 0 ? piece * 2 : PieceSize;
    }
}

bool XMLParser::readWhole(InputStream& stream, const char* head, std::size_t headLength, bool& scanned)
{
    scanned = false;
    std::string document(head, headLength);
    bool whole = headLength < SniffSize;
    if (!whole) {
        document.reserve(std::min(std::max(stream.sizeOfOpened(), document.size()), ScanLimit));
        while (!whole && document.size() < ScanLimit) {
            const std::size_t before = document.size();
            document.resize(before + PieceSize);
            const std::size_t length = stream.read(&document[before], PieceSize);
            document.resize(before + length);
            whole = length < PieceSize;
        }
    }
    myDocumentBytes = document.size();
    if (myCancel != nullptr && myCancel->load()) {
        myInterrupted = true;
        return true;
    }
    // Damaged input is the tokenizer's to report, after what came before it.
    if (whole && !stream.failed()) {
        PlainXMLScanner scanner(document);
        if (scanner.scan()) {
            scanned = true;
            deliver(scanner);
            return true;
        }
    }
    if (!readFromBuffer(document.data(), document.size()) || whole) {
        return myInternal->wellFormed();
    }
    return readPieces(stream, nullptr, 0);
}

void XMLParser::deliver(PlainXMLScanner& scanner)
{
    const char** pointers = scanner.pointers();
    for (const PlainXMLScanner::Event& event : scanner.events()) {
        if (myInterrupted || (myCancel != nullptr && myCancel->load())) {
            myInterrupted = true;
            return;
        }
        switch (event.kind) {
        case PlainXMLScanner::Kind::Start:
            onStartElement(pointers[event.first], pointers + event.first + 1);
            break;
        case PlainXMLScanner::Kind::End:
            onEndElement(pointers[event.first]);
            break;
        case PlainXMLScanner::Kind::Text:
            onCharacterData(pointers[event.first], event.length);
            break;
        }
    }
}

bool XMLParser::readDocument(AsynchronousInputStream& stream)
{
    XMLReaderHandler handler(*this);
    return stream.processInput(handler);
}

bool XMLParser::sniffEncoding(const char* head, std::size_t length, const char*& encoding) const
{
    const void* end = std::memchr(head, '>', length);
    if (end == nullptr || end == head) {
        return true;
    }
    const std::size_t declarationLength = static_cast<const char*>(end) - head;
    std::string declaration(head, declarationLength);
    if (!UnicodeUtil::isUtf8String(head, static_cast<int>(declarationLength))) {
        myLogger->print("readDocument", "!UnicodeUtil::isUtf8String(abc) : " + declaration);
        return false;
    }
    declaration = UnicodeUtil::toLower(declaration);
    // Either quote style: a declared Latin-1 document read as UTF-8 would
    // stop at its first accented letter.
    for (const char* name : {"\"iso-8859-1\"", "'iso-8859-1'", "\"windows-1252\"", "'windows-1252'"}) {
        if (declaration.find(name, 1) != std::string::npos) {
            encoding = "windows-1252";
            break;
        }
    }
    return true;
}

void XMLParser::initialize(const char* encoding)
{
    myInternal->init(encoding != nullptr ? encoding : "utf-8");
    myInterrupted = false;
    myDepth = 0;
    myNamespaces.clear();
    myNamespaces.push_back(emptyNamespaces());
}

void XMLParser::shutdown()
{
    myNamespaces.clear();
}

bool XMLParser::readFromBuffer(const char* data, std::size_t length)
{
    return myInternal->parseBuffer(data, length);
}

long long XMLParser::eventOffset() const
{
    return myInternal->eventOffset();
}

int XMLParser::eventLength() const
{
    return myInternal->eventLength();
}

bool XMLParser::isWellFormed() const
{
    return myInternal->wellFormed();
}

void XMLParser::interrupt()
{
    myInterrupted = true;
    myInternal->stop();
}

void XMLParser::setErrorMessage(const std::string& message)
{
    myErrorMessage = message;
    interrupt();
}

void XMLParser::onStartElement(const char* tag, const char** attributes)
{
    ++myEvents;
    if (myInterrupted) {
        return;
    }
    if (++myDepth > MaxDepth) {
        myInternal->reportError("elements nested deeper than " + std::to_string(MaxDepth) + ", document cut short");
        myInternal->stop();
        myInterrupted = true;
        return;
    }
    if (processNamespaces()) {
        pushNamespaces(attributes);
    }
    startElementHandler(tag, attributes);
}

void XMLParser::onEndElement(const char* tag)
{
    ++myEvents;
    if (myInterrupted) {
        return;
    }
    --myDepth;
    endElementHandler(tag);
    if (processNamespaces() && !myNamespaces.empty()) {
        myNamespaces.pop_back();
    }
}

void XMLParser::onCharacterData(const char* text, std::size_t length)
{
    ++myEvents;
    if (!myInterrupted) {
        characterDataHandler(text, length);
    }
}

void XMLParser::pushNamespaces(const char** attributes)
{
    std::shared_ptr<const NamespaceMap> current = myNamespaces.empty() ? emptyNamespaces() : myNamespaces.back();
    // Copied only at an element that declares something; others share the
    // map of their parent.
    std::shared_ptr<NamespaceMap> declared;
    for (const char** attribute = attributes; *attribute != nullptr; attribute += 2) {
        const char* name = *attribute;
        if (std::strncmp(name, "xmlns", 5) != 0 || (name[5] != '\0' && name[5] != ':')) {
            continue;
        }
        if (!declared) {
            declared = std::make_shared<NamespaceMap>(*current);
        }
        const char* prefix = name[5] == '\0' ? name + 5 : name + 6;
        (*declared)[prefix] = attribute[1];
    }
    myNamespaces.push_back(declared ? std::move(declared) : std::move(current));
}

const char* XMLParser::attributeValue(const char** attributes, const char* name)
{
    for (const char** attribute = attributes; *attribute != nullptr; attribute += 2) {
        if (std::strcmp(*attribute, name) == 0) {
            return attribute[1];
        }
    }
    return nullptr;
}

const char* XMLParser::attributeValue(const char** attributes, const NamePredicate& predicate) const
{
    for (const char** attribute = attributes; *attribute != nullptr; attribute += 2) {
        if (predicate.accepts(*this, *attribute)) {
            return attribute[1];
        }
    }
    return nullptr;
}

std::map<std::string, std::string> XMLParser::attributeMap(const char** attributes)
{
    std::map<std::string, std::string> map;
    for (const char** attribute = attributes; *attribute != nullptr; attribute += 2) {
        map.emplace(attribute[0], attribute[1]);
    }
    return map;
}

bool XMLParser::testTag(std::string_view ns, std::string_view name, std::string_view tag) const
{
    const NamespaceMap& map = namespaces();
    if (tag == name) {
        const auto bound = map.find(std::string_view());
        return bound != map.end() && bound->second == ns;
    }
    if (tag.size() <= name.size() + 1) {
        return false;
    }
    const std::size_t prefixLength = tag.size() - name.size() - 1;
    if (tag[prefixLength] != ':' || tag.substr(prefixLength + 1) != name) {
        return false;
    }
    const auto bound = map.find(tag.substr(0, prefixLength));
    return bound != map.end() && bound->second == ns;
}

const XMLParser::NamespaceMap& XMLParser::namespaces() const
{
    return myNamespaces.empty() ? *emptyNamespaces() : *myNamespaces.back();
}
