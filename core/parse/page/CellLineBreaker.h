#pragma once

#include <string>
#include <vector>

// Where the lines of a table cell break. A cell's text between two cell
// paragraphs (or pictures) is one run of characters; its lines follow the
// rules of body text, without overhanging the cell: a word moves to the next
// line whole when something stands before it, and a word longer than the
// line breaks with a hyphen where its dictionary allows (else in place of
// its last letter there); a mark of the
// head list never begins a line (the character before it goes down with it)
// and a mark of the tail list never ends one; a space where a line breaks
// takes no place. The paginator measures rows and the engine lays them out
// with this one code, so a row always has the height the page kept for it.
class CellLineBreaker {
public:
    struct Char {
        std::string text;  // one UTF-8 character
        int width = 0;     // its room on the line, any gap after it included
        int size = 0;      // its font size: the height it gives its line
        std::string language;  // of its text, which chooses the hyphenation
        int hyphenWidth = 0;   // of a hyphen in its font, when the line breaks before it
    };
    struct Line {
        int begin = 0;      // the first character of the line
        int end = 0;        // past the last character shown
        bool hyphen = false;  // a hyphen follows the characters shown
        // The tallest character so far in the run: a wrapped line is as tall
        // as the line it continues.
        int height = 0;
    };

    // The lists must outlive the breaker.
    CellLineBreaker(const std::vector<std::string>& head, const std::vector<std::string>& tail);

    // The lines of chars within width pixels; every line takes at least one
    // character, so any run ends. height starts from startHeight.
    std::vector<Line> lines(const std::vector<Char>& chars, int width, int startHeight) const;

private:
    bool isHead(const std::string& c) const;
    bool isTail(const std::string& c) const;
    static bool isWideText(const std::string& c);

    const std::vector<std::string>& head;
    const std::vector<std::string>& tail;
};
