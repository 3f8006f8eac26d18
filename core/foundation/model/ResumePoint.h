#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// A place in a content file where its parse can begin again without reading
// what comes before: the start tag of an element that opens a new paragraph
// while only plain block containers are open around it (no list, table,
// preformatted text or inline run), no sheet came inside <body> before it and
// nothing is being recorded for later. At such a place the parse's state is
// what the file's head, the open elements' start tags and the counters below
// make of it, so a parse that reads the head, those start tags and then the
// file from offset on goes on exactly as the whole file's parse went on there.
// Every offset counts bytes of the content file as its parse read them.
struct ResumePoint {
    // Where the element's start tag begins.
    std::uint64_t offset = 0;
    // Where the <body> start tag ends: the head the parse reads first.
    std::uint64_t bodyEnd = 0;
    // The start tags (offset, length) of the elements open inside <body> at
    // offset, outermost first.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> openTags;
    // The paragraph the element begins, and the numbers the block's next image
    // and hyperlink take.
    int paragraph = 0;
    int image = 0;
    int hyperlink = 0;
    // Content (text or an image) came before it in the block.
    bool contentSeen = false;
    // The file is read as HTML, not XML, and the point is one of the cuts
    // between the pieces of that read (HtmlTreeReader), whose parse begins
    // there as the read's own next piece does.
    bool html = false;
};
