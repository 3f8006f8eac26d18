#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Reads one piece of a UTF-8 text, which starts at a line's start, for what
// finding the text's chapters needs: each line that passes the heading test,
// and a line start at least every CutLines lines or CutBytes bytes, where a
// chapter too large for one file may be cut, each with running sums over the
// piece's lines before it. Lines are read and cleaned as a chapter's
// conversion reads them (TxtChapterConversion), lines left empty not counted. Pieces of one text may be read at the same time;
// the sums of the pieces before a piece place its headings in the text.
class TxtChapterScan {
public:
    // Sums over lines: bytes of their text (without leading ASCII spaces)
    // plus one each, bytes they take in a chapter file as "<p>" lines, and
    // how many there are.
    struct Sums {
        std::uint64_t textBytes = 0;
        std::uint64_t documentBytes = 0;
        std::uint64_t lines = 0;
    };
    struct LineStart {
        // Where the line starts in the text.
        std::uint64_t offset = 0;
        // Over the piece's lines before this one.
        Sums before;
        // Whether the line passed the heading test; its text without its
        // line end, then.
        bool heading = false;
        std::string title;
    };
    using HeadingTest = bool (*)(std::string_view line);

    // A piece's lines, or text bytes, at most between two line starts it gives.
    static constexpr std::uint64_t CutLines = 4096;
    static constexpr std::uint64_t CutBytes = 1u << 20;

    // Where to cut a text of size bytes into at most count pieces of about
    // the same size, each but the first starting after a line feed: the
    // pieces' starts, the first 0. Fewer when line feeds are too far apart
    // or the text cannot be read.
    static std::vector<std::uint64_t> pieceStarts(const std::string& path, std::uint64_t size, int count);

    // Reads the length bytes from offset on; the first line of a text (at
    // offset 0) loses its byte order mark. False when the text could not be
    // read or cancel was set meanwhile.
    bool read(const std::string& path, std::uint64_t offset, std::uint64_t length, HeadingTest isHeading,
              const std::atomic<bool>* cancel);

    // Its headings and cut places, in text order.
    const std::vector<LineStart>& lineStarts() const { return found; }
    // Over all the piece's lines.
    const Sums& sums() const { return total; }
    // Lines that lost bytes which are no XML text.
    int cleanedLines() const { return cleaned; }
    bool cancelled() const { return stopped; }

private:
    std::vector<LineStart> found;
    Sums total;
    int cleaned = 0;
    bool stopped = false;
};
