#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads an HTML document's tags without parsing it, for HtmlTreeReader: the
// deepest nesting they could reach, and the places where a piece may begin
// (as HtmlTreeReader::pieceStarts describes them), found one at a time, so
// that the first piece waits for the scan of the bytes before its end only.
// The whole document is read at the body's start tag once, for the start
// tags after it that rule out every cut or any cut before them.
class HtmlCutScanner {
public:
    // The document must outlive the scanner.
    explicit HtmlCutScanner(const std::string& document);
    // A scan that begins at a cut inside the body (one mayCutAt accepts),
    // with the elements in open (innermost last) open there and nothing
    // pending: it gives the cuts after it that the whole document's scan
    // gives.
    HtmlCutScanner(const std::string& document, std::size_t cut, std::vector<std::string> open);

    // The next place a piece may begin, after the one returned before;
    // npos once there is none.
    std::size_t next();

    // A bound on the nesting the document's tags could reach: every start
    // tag that is neither void nor closed by "/>" counts one deeper, every
    // end tag one less.
    static int depthBound(const std::string& document);
    // Whether an element may stay open across a cut: it holds blocks, and no
    // rule of the parse looks for it but its own end tag, the list items'
    // start tags and p's closing, which the next piece's parse sees as well.
    static bool mayStayOpen(std::string_view name);
    // Whether a cut may lie at the offset as far as the tags from there on
    // tell: a block's start tag begins there, and no start tag after it rules
    // cuts out (html, body, frameset) or is one no piece may hold (svg, math,
    // template).
    static bool mayCutAt(const std::string& document, std::size_t offset);

private:
    // Reads the tag or markup at the current offset; false once the scan
    // stops there. A cut before it goes to cut.
    bool step(std::size_t& cut);
    // At the body's start tag, whose end is the offset: false when a later
    // start tag rules out every cut, else the first place a cut may be.
    bool readAhead(std::size_t from);
    bool inForeign() const;

    const std::string& document;
    std::size_t at;
    bool done = false;
    bool inBody = false;
    bool formOpen = false;  // a form not ended by </form> makes later forms void
    std::size_t lastForeign = std::string::npos;
    std::size_t previous = 0;
    std::vector<std::string> open;     // elements the body opened, innermost last
    std::vector<std::string> pending;  // formatting elements closed by others
};
