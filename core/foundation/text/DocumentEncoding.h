#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The character set a markup document is written in, when it is one the XML
// tokenizer cannot read itself (UTF-16, GBK, Big5, Shift_JIS, KOI8-R ...),
// and its text turned into UTF-8. Older books, Chinese and Japanese ones
// above all, still carry chapters in such sets.
class DocumentEncoding {
public:
    // The set an XML document's head names: a byte-order mark or the
    // UTF-16 form of "<", else the encoding of the XML declaration (the text
    // before the head's first '>'). Empty when the tokenizer reads the
    // document as it is: UTF-8, ASCII, ISO-8859-1, windows-1252 or nothing
    // named.
    static std::string ofXml(const char* head, std::size_t length);
    // The set an HTML document names in a <meta> charset within its first
    // kilobyte; empty when it names none or one read as it is.
    static std::string ofHtml(std::string_view document);
    // What a document with no usable declaration most likely is when it is not
    // UTF-8, from its language (a BCP 47 tag): the sets that language's
    // older tools wrote, else windows-1252.
    static std::string ofLanguage(std::string_view language);

    // Whether bytes that are not all UTF-8 still are UTF-8 text with a few
    // stray bytes: they hold more well-formed multi-byte characters than
    // ill-formed parts. Text in a legacy set holds mostly the latter.
    static bool mostlyUtf8(std::string_view bytes);

    // The bytes as UTF-8 text, without a byte-order mark. Bytes the set does
    // not map become U+FFFD each, and the rest still comes through. Bytes
    // that are mostly UTF-8 text beyond ASCII (a document that names the
    // wrong set) are kept as they are, unless the set is UTF-16. False, with
    // text empty, for a set this system cannot convert.
    static bool toUtf8(const std::string& charset, std::string_view bytes, std::string& text);
};
