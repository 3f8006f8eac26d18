#pragma once

#include <cstdint>

// A place in a parsed book: block (content file), paragraph and element.
// The three indices pack into one position number, most significant first,
// so comparing position numbers compares places in reading order. Packing is
// unique while elementIndex < 100000 and paragraphIndex < 1000000.
class Position {
public:
    static constexpr std::int64_t IndexBase = 100000000000LL;
    static constexpr std::int32_t ParagraphIndexBase = 100000;

    Position() = default;
    Position(int block, int paragraph, int element);

    int getBlockIndex() const { return blockIndex; }
    int getParagraphIndex() const { return paragraphIndex; }
    int getElementIndex() const { return elementIndex; }
    std::int64_t getBlockParagraphNumber() const { return blockParagraphNumber; }
    std::int64_t getCurrentNumber() const { return currentNumber; }

    void setBlockIndex(int block);
    void setParagraphIndex(int paragraph);
    void setElementIndex(int element);
    // A null other leaves this position unchanged.
    void setPosition(const Position* other);
    void setPosition(int block, int paragraph, int element);

    void makeNumber();
    void fromNumber(long long number);

    static std::int64_t makeStaticNumber(int block, int paragraph, int element);
    // The 32-bit key block * 100000 + paragraph used by the parse cache, and its split.
    static int makeBlockParagraphNumber(int block, int paragraph);
    static void makeBlockParagraphNumber(int key, int* block, int* paragraph);

private:
    int blockIndex = 0;
    int paragraphIndex = 0;
    int elementIndex = 0;
    std::int64_t blockParagraphNumber = 0;
    std::int64_t currentNumber = 0;
};
