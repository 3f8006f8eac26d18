#pragma once

#include <string>

class XMLParser;

// Reads a document as a web browser does (the HTML5 parser of gumbo), for a
// chapter that breaks the XML rules, and hands its elements and text to an
// XML reader's handlers in document order, as the XML parser would have: a
// start tag with its attributes, the element's content, its end tag. The
// parser adds what HTML implies (html, head, body) and closes what was left
// open, so a stray end tag or an unclosed element costs nothing after it.
class HtmlTreeReader {
public:
    // False for a document whose tags may nest deeper than the XML parser
    // reads: an HTML5 parse slows by the square of its depth.
    static bool fits(const std::string& document);
    // False, with no handler called, when the document does not fit.
    static bool read(const std::string& document, XMLParser& handlers);
};
