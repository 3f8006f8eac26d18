#pragma once

#include "core/foundation/model/ResumePoint.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class XMLParser;

// Reads a document as a web browser does (the HTML5 parser of gumbo), for a
// chapter that breaks the XML rules, and hands its elements and text to an
// XML reader's handlers in document order, as the XML parser would have: a
// start tag with its attributes, the element's content, its end tag. The
// parser adds what HTML implies (html, head, body) and closes what was left
// open, so a stray end tag or an unclosed element costs nothing after it.
//
// A long document is parsed in pieces, so the first page waits for the first
// piece only: the first piece (head and body start) as a document, each
// later one as content of the body. A piece is cut off only where the parse
// has nothing pending and nothing open but the body and plain containers;
// the events are those of one parse of the whole document.
class HtmlTreeReader {
public:
    // Bytes a piece holds at least, and the last piece as well.
    static constexpr std::size_t PieceBytes = 16 * 1024;

    // False for a document whose tags may nest deeper than the XML parser
    // reads: an HTML5 parse slows by the square of its depth.
    static bool fits(const std::string& document);
    // Where read() may begin a new piece, in ascending order: at the start tag
    // of a block element (p, div, h1, table...) after an explicit <body> start
    // tag, where a scan of the tags since then (comments, declarations and
    // the raw text of script, style, title... skipped) finds no element open
    // but those that may stay open across a cut (div, section, ul, li...),
    // PieceBytes or more from the previous start and from the end.
    // The scan closes what HTML closes by itself (an open p at the next block,
    // the elements above an end tag's own) and keeps a formatting element so
    // closed pending until its end tag (or, for a link, the next link); it
    // stops at </body>, plaintext, a script holding "<!--" or an unclosed
    // comment. No piece but the first holds an svg, math or template start
    // tag, which the body's pieces would read otherwise. Empty for a document
    // without a <body> start tag or with an <html>, <body> or <frameset>
    // start tag after it, whose attributes would go to the elements the first
    // piece already began.
    // The scan only proposes: read() keeps a cut once the parse of the piece
    // before it proves nothing pending there and nothing open but elements
    // that may stay open, which the next piece's parse opens again first.
    static std::vector<std::size_t> pieceStarts(const std::string& document);
    // Hands the document over piece by piece, each piece's events before the
    // next piece is parsed, and parses no further piece once the handlers are
    // interrupted. From a cut the parse refuses on, the rest is one piece; a
    // document whose first cut is refused, or that is in quirks mode (where a
    // p holds a table, which in the body's pieces would close it), is parsed
    // whole. The document must fit (the caller asks first, before it gives
    // up what the XML parse read); false when gumbo gives no tree.
    // onCut, when given, is told of each piece after the first before its
    // events: the offset of its cut, where the body's start tag ends and the
    // start tags the document gave the elements open there (paragraph and
    // counters left to the handlers). A cut whose open elements' start tags
    // are not all in the document is not told.
    using CutHandler = std::function<void(const ResumePoint& cut)>;
    static bool read(const std::string& document, XMLParser& handlers, const CutHandler& onCut = {});
    // Reads the document from a cut that read() told of, with the events a
    // read() gives from there on: the head and the open elements' start tags
    // as the first piece, then the pieces from the cut, each told to onCut.
    // False, with nothing handed over, when the point cannot be a cut (no
    // block's start tag there, or a start tag after it that rules cuts out)
    // or its tags do not give the body and its open elements.
    static bool resume(const std::string& document, XMLParser& handlers, const ResumePoint& from,
                       const CutHandler& onCut = {});
};
