#pragma once

#include <expat.h>

#include <cstddef>
#include <string>

class AppLogger;
class XMLParser;

// The thin layer between an XMLParser and expat. No external entity is ever
// loaded, and expat's entity-amplification limits stay in force, so a hostile
// document cannot make the tokenizer fetch files or expand without bound.
class XMLReaderInternal {
public:
    XMLReaderInternal(XMLParser& parser, const char* encoding);
    ~XMLReaderInternal();
    XMLReaderInternal(const XMLReaderInternal&) = delete;
    XMLReaderInternal& operator=(const XMLReaderInternal&) = delete;

    // Prepares the tokenizer for a new document read in the given encoding,
    // which overrides the document's own declaration.
    void init(const char* encoding);
    // Feeds the next bytes of the document; true while it is well-formed so far.
    bool parseBuffer(const char* data, std::size_t length);
    // Room for the next length bytes of the document, in the tokenizer's
    // own buffer; null (the error logged) when there is none.
    char* pieceBuffer(std::size_t length);
    // Parses the length bytes just put in pieceBuffer's room.
    bool parsePiece(std::size_t length);
    // Tells the tokenizer the document has ended, so one that breaks off
    // before its root element closes is reported.
    bool finish();
    // Logs an error of the current document and marks it as not well-formed.
    void reportError(const std::string& cause);
    // From inside a callback: the tokenizer returns without reading the rest
    // of the piece it was given. Later pieces are refused.
    void stop();
    bool wellFormed() const { return !myFailed; }
    // Inside a callback: where its event begins in the document's bytes, and
    // how many bytes it takes (0 for text an entity reference gave).
    long long eventOffset() const;
    int eventLength() const;

private:
    static void XMLCALL startElement(void* parser, const XML_Char* tag, const XML_Char** attributes);
    static void XMLCALL endElement(void* parser, const XML_Char* tag);
    static void XMLCALL characterData(void* parser, const XML_Char* text, int length);
    static void XMLCALL skippedEntity(void* parser, const XML_Char* name, int isParameterEntity);

    bool checked(enum XML_Status status);

    AppLogger* myLogger;
    XMLParser& myParser;
    XML_Parser myExpat;
    bool myInitialized = false;
    bool myFailed = false;
    bool myParsing = false;
    bool myStopped = false;
};
