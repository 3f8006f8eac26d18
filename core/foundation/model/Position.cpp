/*
 * Keeps a place's three indices and the two numbers derived from them in step. The constructor and
 * the setters store indices and then call makeNumber, while fromNumber goes the other way and
 * splits a number back into indices. The 64-bit numbers go through pack; the static 32-bit key has
 * its own arithmetic and split, and touches no object.
 */
#include "core/foundation/model/Position.h"

namespace {

// Packing wraps instead of overflowing for indices far outside the packing
// bounds; such numbers are meaningless but must not be undefined behaviour.
std::int64_t pack(int high, std::int64_t highBase, int low, std::int64_t lowBase, int rest)
{
    // Each index is sign-extended before it becomes unsigned, so a small negative one still
    // subtracts: (0, 0, -1) packs to -1.
    std::uint64_t n = static_cast<std::uint64_t>(static_cast<std::int64_t>(high))
                          * static_cast<std::uint64_t>(highBase)
                      + static_cast<std::uint64_t>(static_cast<std::int64_t>(low))
                          * static_cast<std::uint64_t>(lowBase)
                      + static_cast<std::uint64_t>(static_cast<std::int64_t>(rest));
    return static_cast<std::int64_t>(n);
}

} // namespace

Position::Position(int block, int paragraph, int element)
    : blockIndex(block), paragraphIndex(paragraph), elementIndex(element)
{
    makeNumber();
}

void Position::setBlockIndex(int block)
{
    blockIndex = block;
    makeNumber();
}

void Position::setParagraphIndex(int paragraph)
{
    paragraphIndex = paragraph;
    makeNumber();
}

void Position::setElementIndex(int element)
{
    elementIndex = element;
    makeNumber();
}

void Position::setPosition(const Position* other)
{
    if (other != nullptr) {
        // Only the indices are passed on; both numbers are computed again from them.
        setPosition(other->blockIndex, other->paragraphIndex, other->elementIndex);
    }
}

void Position::setPosition(int block, int paragraph, int element)
{
    blockIndex = block;
    paragraphIndex = paragraph;
    elementIndex = element;
    makeNumber();
}

void Position::makeNumber()
{
    // The paragraph is added with weight 1 here, so this is not a prefix of currentNumber: block
    // 2, paragraph 3 gives 200000000003, while element 4 there gives currentNumber 200000300004.
    blockParagraphNumber = pack(blockIndex, IndexBase, paragraphIndex, 1, 0);
    currentNumber = makeStaticNumber(blockIndex, paragraphIndex, elementIndex);
}

void Position::fromNumber(long long number)
{
    // 200000300004 gives block 2 and rest 300004, which splits into paragraph 3 and element 4.
    blockIndex = static_cast<int>(number / IndexBase);
    const long long rest = number - static_cast<long long>(blockIndex) * IndexBase;
    paragraphIndex = static_cast<int>(rest / ParagraphIndexBase);
    elementIndex = static_cast<int>(rest % ParagraphIndexBase);
    currentNumber = number;
    blockParagraphNumber = pack(blockIndex, IndexBase, paragraphIndex, 1, 0);
}

std::int64_t Position::makeStaticNumber(int block, int paragraph, int element)
{
    return pack(block, IndexBase, paragraph, ParagraphIndexBase, element);
}

int Position::makeBlockParagraphNumber(int block, int paragraph)
{
    // Block 2, paragraph 3 gives 200003. The split below returns the same pair only for paragraphs
    // 0 to 99999 and keys that fit 32 bits, so blocks up to 21473 in full.
    return static_cast<int>(static_cast<std::int32_t>(
        static_cast<std::uint32_t>(block) * static_cast<std::uint32_t>(ParagraphIndexBase)
        + static_cast<std::uint32_t>(paragraph)));
}

void Position::makeBlockParagraphNumber(int key, int* block, int* paragraph)
{
    if (block != nullptr) {
        *block = key / ParagraphIndexBase;
    }
    if (paragraph != nullptr) {
        *paragraph = key % ParagraphIndexBase;
    }
}
