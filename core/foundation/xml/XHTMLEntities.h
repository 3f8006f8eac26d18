#pragma once

// The named character references of XHTML 1.0 (its Latin-1, symbol and
// special sets). Books use them freely but the documents never come with the
// DTDs that declare them, and no DTD is ever fetched, so the reader maps them
// itself.
class XHTMLEntities {
public:
    // The code point of the named entity, or 0 for a name XHTML 1.0 lacks.
    // Names are case-sensitive ("Eacute" and "eacute" differ).
    static char32_t codePoint(const char* name);
};
