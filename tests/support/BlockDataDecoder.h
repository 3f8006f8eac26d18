#pragma once

#include "core/foundation/block/ParagraphAddresses.h"

#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// Turns one block of block data back into readable events, so tests compare
// what was encoded instead of raw bytes. One text per entry:
//   "begin 51"                        kind-begin entry (the kind byte read signed: 0xFF is -1)
//   "attrs {1=3 2=0 3=15}"            the attribute list after a kind-begin; "attrs {}" for a lone 0 flag
//   "style {0=3 6=58 51=#ff0000 110=1.5em 111=2.0(undefined)}"
//   "text \"ab\""                     one text entry, as UTF-8
//   "image 2 \"book.epub:OEBPS/a.png\""
//   "end 51"
//   "paragraph 3"                     a recorded paragraph start (decode with offsets)
// Anything malformed ends the list with "error at <offset>: <what>".
class BlockDataDecoder {
public:
    static std::vector<std::string> decode(const std::string& block);
    // paragraphStarts: paragraph index -> offset inside the block, as the book
    // model records them.
    static std::vector<std::string> decode(const std::string& block,
                                           const ParagraphAddresses& paragraphStarts);
    // paragraph index -> number of elements, for every recorded paragraph, counted
    // as the paginator counts them (BLOCK_FORMAT.md, "Element numbering"): a
    // paragraph whose own kind is a list or table container counts nothing, and
    // an image counts when countsImage(its number) says the paginator placed it.
    // Counting stops where the block stops decoding.
    static std::map<long long, long long> elementCounts(const std::string& block,
                                                        const ParagraphAddresses& paragraphStarts,
                                                        const std::function<bool(unsigned int)>& countsImage);
    // The bytes of one block of a data file; fewer when the file is shorter.
    static std::string readBlock(const std::string& dataFile, long long address, long long length);
    // Little-endian bytes of 16-bit units, for spelling out expected block data.
    static std::string units(std::initializer_list<unsigned int> values);
};
