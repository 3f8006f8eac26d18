#pragma once

#include "reader/engine/paragraph/ParagraphSpan.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

class ParseFinishData;
class TextElement;
class TextStyleElement;
struct TextHyperlink;
struct TextParagraph;

// Decodes one paragraph of block data (BLOCK_FORMAT.md) into the spans of
// its elements: every element but the characters is made here; a text entry
// becomes one run whose characters the paragraph makes when asked for them.
// Every read is checked against the paragraph's end: damaged data ends the
// paragraph with one log line and never reads outside the block.
class ParagraphProcessor {
public:
    // spans receives the paragraph's spans in element order; links the
    // hyperlinks that begin in the paragraph. Both are handed on to the paragraph.
    ParagraphProcessor(ParseFinishData* parseFinishData, TextParagraph* paragraph, std::vector<ParagraphSpan>* spans,
                       std::vector<std::unique_ptr<TextHyperlink>>* links);

    void readParagraphDataBuildTextElement();

    bool hasText = false;
    bool hasImage = false;
    // The paragraph's data was damaged and decoding stopped early.
    bool damaged = false;

    // A two-byte UTF-8 sequence's code value; the first byte alone when the second is 0.
    static int char2int(char first, char second);

private:
    // The byte and the 16-bit unit at a block offset.
    unsigned char byteAt(std::int64_t offset) const;
    unsigned unitAt(std::int64_t offset) const;
    // True when n bytes from offset are inside the paragraph; logs and marks
    // the paragraph damaged otherwise.
    bool fits(std::int64_t offset, std::int64_t n);
    void damage(std::int64_t offset);
    // For an entry at p whose header of that many bytes ends with its payload
    // length: reads the length and checks that header and payload fit.
    bool payload(std::int64_t p, int header, int* length);
    // Decodes one entry at p and returns the offset after it; level-ending
    // entries are reported through ended.
    std::int64_t entry(std::int64_t p, TextHyperlink* link, TextStyleElement** style, bool* ended);
    std::int64_t parserControl(std::int64_t p, TextHyperlink* link);
    std::int64_t parser(std::int64_t p, TextHyperlink* link);
    // Reads the attribute list that may follow a kind-begin entry; returns the
    // offset after it.
    std::int64_t attributes(std::int64_t p, std::map<int, int>* values);
    void processTextEntry(std::int64_t t, int length, TextHyperlink* link, TextStyleElement* style);
    void processImageEntry(int image, TextHyperlink* link, TextStyleElement* style);
    void append(TextElement* element);

    ParseFinishData* parseFinishData;
    TextParagraph* paragraph;
    std::vector<ParagraphSpan>* spans;
    std::vector<std::unique_ptr<TextHyperlink>>* links;
    int elementCount = 0;
    // Bytes of the block from offset first on.
    const unsigned char* data;
    std::int64_t first;
    std::int64_t end;
    // Nesting is bounded so that hostile data cannot exhaust the stack.
    static constexpr int MaxDepth = 512;
    int depth = 0;
};
