#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AppLogger;
class AsynchronousInputStream;
class FileService;
class InputStream;
class PlainXMLScanner;
class XMLReaderInternal;

// Base of every XML reader of the core. Streams a document through expat in
// pieces and hands start tags, end tags and UTF-8 character data to the
// virtual handlers, which do nothing here. One parser may read several
// documents one after another; each read starts with a fresh tokenizer,
// namespace stack and interrupted flag. Never throws on malformed input.
// A parser belongs to one thread.
class XMLParser {
public:
    // Prefix ("" for the default namespace) to namespace name.
    typedef std::map<std::string, std::string, std::less<>> NamespaceMap;

    class NamePredicate;
    class SimpleNamePredicate;
    class IgnoreCaseNamePredicate;
    class FullNamePredicate;
    class BrokenNamePredicate;

    // encoding: what the tokenizer is created with; every reader passes none.
    explicit XMLParser(const char* encoding = nullptr);
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // A start tag; attributes alternate name and value and end with a null name.
    virtual void startElementHandler(const char* tag, const char** attributes);
    // An end tag (an empty-element tag gives both calls).
    virtual void endElementHandler(const char* tag);
    // A run of character data, not zero-terminated; one text node may come in
    // several runs.
    virtual void characterDataHandler(const char* text, std::size_t length);
    // Whether the namespace stack is kept while reading.
    virtual bool processNamespaces() const;
    // Whether the reader's documents are mostly plain markup (PlainXMLScanner):
    // such a document is read whole and scanned, the tokenizer taking only
    // those the scan leaves to it. Its character data then comes in one run
    // per text node.
    virtual bool plainMarkupExpected() const;

    // Reads the whole document from the file's stream. False only when there
    // is no stream, it cannot be opened, or the text before the first '>' is
    // not UTF-8. A document that breaks off still gives true once everything
    // before the break reached the handlers; isWellFormed() tells the two apart.
    bool readDocument(const FileService& file);
    bool readDocument(InputStream* stream);
    // Parses the stream's current buffer as the continuation of one document.
    bool readDocument(AsynchronousInputStream& stream);

    // The first of the null-terminated attribute list's values whose name
    // equals name byte for byte, or the one the predicate accepts; else null.
    static const char* attributeValue(const char** attributes, const char* name);
    const char* attributeValue(const char** attributes, const NamePredicate& predicate) const;
    static std::map<std::string, std::string> attributeMap(const char** attributes);

    // True when tag is name and the default namespace is ns, or tag is a
    // prefix bound to ns, ':' and name.
    bool testTag(std::string_view ns, std::string_view name, std::string_view tag) const;
    // The namespace map of the current element (empty outside a document).
    const NamespaceMap& namespaces() const;

    // Stops delivery at once; the read ends without tokenizing the rest of
    // the current piece.
    void interrupt();
    bool isInterrupted() const { return myInterrupted; }
    // Stores a reader's own failure text and interrupts.
    void setErrorMessage(const std::string& message);
    const std::string& errorMessage() const { return myErrorMessage; }
    // False when the last document stopped at a well-formedness error, an
    // unsupported encoding or damaged input (the error is logged).
    bool isWellFormed() const;
    // True when the last document was cut short for nesting deeper than MaxDepth.
    bool isCutAtDepth() const { return myDepth > MaxDepth; }

    // A flag (another thread's cancel) that readDocument reads between pieces:
    // once set, the read stops as if interrupted. Null: none. The flag must
    // outlive the reads.
    void watchCancel(const std::atomic<bool>* flag) { myCancel = flag; }
    const std::atomic<bool>* watchedCancel() const { return myCancel; }
    // The last document's text in UTF-8 when it was written in a character
    // set the tokenizer cannot read itself and so was converted first (see
    // DocumentEncoding); empty otherwise. Offsets of its events lie in this
    // text, not in the stream's bytes.
    const std::string& decodedDocument() const { return myDecoded; }
    // Bytes of the last document handed to the tokenizer.
    std::size_t documentBytes() const { return myDocumentBytes; }
    // Inside a handler: where the event being handled begins in the
    // document's bytes (-1 when unknown), and the bytes it takes.
    long long eventOffset() const;
    int eventLength() const;

    // Elements open at once beyond which a document is cut short: deeper
    // nesting is no book's and would only grow the tokenizer's records. The
    // elements before the cut reach the handlers; isWellFormed() is false.
    static constexpr int MaxDepth = 1024;

    // The steps of readDocument one at a time, for callers that push buffers.
    void initialize(const char* encoding);
    void shutdown();
    bool readFromBuffer(const char* data, std::size_t length);

private:
    friend class XMLReaderInternal;

    // Tokenizer callbacks: no delivery once interrupted.
    void onStartElement(const char* tag, const char** attributes);
    void onEndElement(const char* tag);
    void onCharacterData(const char* text, std::size_t length);

    void pushNamespaces(const char** attributes);
    // Reads the text before the first '>' of the document's head; false when
    // it is not UTF-8. Sets encoding for Latin-1 and windows-1252 documents.
    bool sniffEncoding(const char* head, std::size_t length, const char*& encoding) const;

    // Reads the whole document, converts it from charset to UTF-8 and reads
    // the text.
    bool readDecoded(InputStream& stream, const char* head, std::size_t headLength, const std::string& charset);
    // Reads the rest of the document after its sniffed head, piece by piece;
    // false when it is not well-formed.
    bool readPieces(InputStream& stream, const char* head, std::size_t headLength);
    // Reads the whole document and delivers the events of a scan of it, or
    // hands it to the tokenizer when the scan leaves it or it is too long to
    // hold (scanned false then); false when it is not well-formed.
    bool readWhole(InputStream& stream, const char* head, std::size_t headLength, bool& scanned);
    void deliver(PlainXMLScanner& scanner);

    bool myInterrupted = false;
    // Set while the converted text of a document is read.
    bool myDecoding = false;
    std::string myDecoded;
    const std::atomic<bool>* myCancel = nullptr;
    int myDepth = 0;
    std::size_t myDocumentBytes = 0;
    // Callbacks from the tokenizer while the current piece was parsed.
    unsigned long myEvents = 0;
    std::unique_ptr<XMLReaderInternal> myInternal;
    std::vector<std::shared_ptr<const NamespaceMap>> myNamespaces;
    std::string myErrorMessage;
    AppLogger* myLogger;
};
