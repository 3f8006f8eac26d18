#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads a whole UTF-8 document held in memory that uses plain markup only:
// the XML declaration, comments, elements with ASCII names and their
// attributes, text, the five predefined entities and character references.
// Such documents (an EPUB package) make up most of what a book is opened
// with, and a scan of them costs a fraction of the full tokenizer's work.
//
// scan() records the document's events as the full tokenizer gives them
// (attribute values normalized, line ends made "\n", references replaced;
// text outside the root element left out). Anything else, a document type, a
// CDATA section, a processing instruction, another entity, a name beyond
// ASCII, or any break of the XML rules, makes it return false: the caller
// then reads the document with the full tokenizer, which decides.
class PlainXMLScanner {
public:
    enum class Kind : std::uint8_t { Start, End, Text };
    struct Event {
        Kind kind;
        // Start: the tag, then the attributes (name, value, ..., null) from
        // pointers()[first]; End: the tag there; Text: the run there, of
        // length bytes, not zero-terminated.
        std::uint32_t first;
        std::uint32_t length;
    };

    explicit PlainXMLScanner(std::string_view document);

    // True, with the events recorded, when the document is plain markup.
    bool scan();
    const std::vector<Event>& events() const { return myEvents; }
    const char** pointers() { return myPointers.data(); }

private:
    bool prolog();
    bool declaration();
    // Comments and white space before or after the root element.
    bool misc();
    bool comment();
    bool element();
    bool startTag(bool& empty);
    bool endTag();
    bool text();
    bool name(std::string_view& found);
    // Appends the referenced character at myAt (after '&') to the store.
    bool reference();
    // Appends the UTF-8 character at myAt to the store when the XML rules allow it.
    bool character();
    void skipSpace();
    // The '=' after an attribute's name, with the space around it, and the
    // value's opening quote, which it gives.
    bool openValue(char& quote);
    // Copies the run of bytes at myAt that the table marks plain to the store.
    void copyRun(const bool* plain);
    bool at(std::string_view text) const { return myDocument.substr(myAt, text.size()) == text; }
    bool atEnd() const { return myAt >= myDocument.size(); }
    // Starts a zero-terminated string in the store; its offset.
    std::size_t beginString() const { return myStore.size(); }
    void endString() { myStore.push_back('\0'); }

    std::string_view myDocument;
    std::size_t myAt = 0;
    // The names, values and text runs, back to back, zero-terminated but for
    // the runs.
    std::string myStore;
    std::vector<Event> myEvents;
    // Store offsets while scanning, pointers once the scan holds.
    std::vector<std::size_t> myOffsets;
    std::vector<const char*> myPointers;
    // The elements open: the tag as written and its start event's first entry.
    struct Open {
        std::string_view tag;
        std::size_t first;
    };
    std::vector<Open> myOpen;
    // The attribute names of the start tag being read, for duplicates.
    std::vector<std::string_view> myAttributes;
};
