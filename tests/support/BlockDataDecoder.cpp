/*
 * Walks a block, a run of 16-bit little-endian units, entry by entry and turns what it finds into
 * lines of text. A Reader serves one pass: run() alternates markParagraphs() and entry(), entry()
 * picks a method by the entry's code, and those methods take their input through unit(), units()
 * and peek(), sharing the position pos. error() appends the last event and sets failed, which ends
 * the walk, so a method has to return right after it. elementCounts() makes the same walk with an
 * ElementCounting attached and drops the events.
 */
#include "tests/support/BlockDataDecoder.h"

#include "core/foundation/text/UnicodeUtil.h"

#include <fstream>
#include <iterator>

namespace {

// Elements per paragraph, counted while the block is read.
struct ElementCounting {
    // A paragraph enters the map with 0 when its start is reached, so one that lies behind a
    // decoding error has no entry.
    std::map<long long, long long> counts;
    // image() dereferences this whenever counting is on, so it must be set before a Reader gets
    // the struct.
    const std::function<bool(unsigned int)>* countsImage = nullptr;
    // Stays -1 until the first paragraph start; elements before that belong to no paragraph and
    // are not counted.
    long long paragraph = -1;
    // True only for the entry right at a paragraph start, so a list or table that begins later in
    // the paragraph does not make it a container.
    bool atParagraphStart = false;
    bool container = false;
};

// The paragraph kinds the paginator counts nothing in: lists and tables with their rows.
bool isContainerKind(unsigned int kind)
{
    // These are kinds, the unit after entry code 30; the 60 here has nothing to do with entry code
    // 60, which is a style.
    return kind == 60 || kind == 61 || kind == 80 || kind == 82;
}

// Holds the block and the counting by reference, so both must outlive it. The position only moves
// forward, which makes one Reader good for one run().
class Reader {
public:
    Reader(const std::string& block, const ParagraphAddresses& paragraphStarts,
           ElementCounting* counting = nullptr)
        : block(block), counting(counting)
    {
        // Turned round to offset -> paragraph, as the walk looks up by offset. It is a multimap
        // because several paragraphs may start at the same one.
        for (const auto& start : paragraphStarts) {
            starts.emplace(start.second, start.first);
        }
    }

    std::vector<std::string> run()
    {
        while (pos < block.size() && !failed) {
            markParagraphs();
            entry();
        }
        // A start exactly at the block's end is still matched here. Whatever then remains points
        // inside an entry or outside the block, and the lowest such offset is reported.
        if (!failed) {
            markParagraphs();
            if (!starts.empty()) {
                error("paragraph " + std::to_string(starts.begin()->second) + " starts at " +
                      std::to_string(starts.begin()->first) + ", not at an entry");
            }
        }
        return events;
    }

private:
    // Matched starts are erased, so that run() can tell the unmatched ones by what is left. When
    // paragraphs share an offset, the last one gets the elements that follow and the others keep
    // 0.
    void markParagraphs()
    {
        auto here = starts.equal_range(static_cast<long long>(pos));
        for (auto start = here.first; start != here.second; ++start) {
            events.push_back("paragraph " + std::to_string(start->second));
            if (counting != nullptr) {
                counting->counts[start->second] = 0;
                counting->paragraph = start->second;
                counting->atParagraphStart = true;
                counting->container = false;
            }
        }
        starts.erase(here.first, here.second);
    }

    void entry()
    {
        const std::size_t at = pos;
        unsigned int code = 0;
        if (!unit(code)) {
            return;
        }
        switch (code) {
        case 1:
            text();
            break;
        case 15:
            image();
            break;
        case 30: {
            unsigned int value = 0;
            if (!kind("begin ", value)) {
                break;
            }
            // Decided before count(1), so that a container's own begin entry is not counted
            // either. The unsigned value is compared here, not the signed one in the event.
            if (counting != nullptr && counting->atParagraphStart) {
                counting->container = isContainerKind(value);
            }
            count(1);
            if (attributesFollow()) {
                attributes();
            }
            break;
        }
        case 31: {
            unsigned int value = 0;
            kind("end ", value);
            break;
        }
        case 60:
            style();
            break;
        default:
            // Back to the code itself, so that the reported offset is the entry's start.
            pos = at;
            error("unknown entry code " + std::to_string(code));
        }
        if (counting != nullptr) {
            counting->atParagraphStart = false;
        }
    }

    void count(long long elements)
    {
        if (counting != nullptr && counting->paragraph >= 0 && !counting->container) {
            counting->counts[counting->paragraph] += elements;
        }
    }

    // The length is in bytes and each UTF-16 unit is one element: length 4 counts 2, and a
    // surrogate pair also counts 2.
    void text()
    {
        unsigned int length = 0;
        std::string utf8;
        if (unit(length) && units(length, utf8)) {
            events.push_back("text \"" + utf8 + "\"");
            count(length / 2);
        }
    }

    void image()
    {
        unsigned int number = 0;
        unsigned int length = 0;
        std::string path;
        if (unit(number) && unit(length) && units(length, path)) {
            events.push_back("image " + std::to_string(number) + " \"" + path + "\"");
            if (counting != nullptr && (*counting->countsImage)(number)) {
                count(1);
            }
        }
    }

    // The kind fills the low byte of its unit. Only the event shows it signed: 0x00FF becomes
    // "begin -1", while value stays 255.
    bool kind(const char* label, unsigned int& value)
    {
        if (!unit(value)) {
            return false;
        }
        if (value > 0xFF) {
            error("kind entry with a non-zero fourth byte");
            return false;
        }
        events.push_back(label + std::to_string(static_cast<signed char>(value)));
        return true;
    }

    // A list is there when the next unit is the end flag 0, or the flag 1
    // followed by a pair whose id is odd (a text entry's length is even).
    bool attributesFollow() const
    {
        if (pos + 2 > block.size()) {
            return false;
        }
        const unsigned int next = peek(pos);
        return next == 0 || (next == 1 && pos + 4 <= block.size() && (peek(pos + 2) & 1) == 1);
    }

    // Each pair is led by a flag 1 and the list is closed by a flag 0: the units 1 1 3 1 2 0 0
    // give "attrs {1=3 2=0}". Only the first id has to be odd, for attributesFollow() to tell the
    // list from a text entry; later ones may be even.
    void attributes()
    {
        std::string list;
        for (;;) {
            unsigned int flag = 0;
            if (!unit(flag)) {
                return;
            }
            if (flag == 0) {
                break;
            }
            unsigned int id = 0;
            unsigned int value = 0;
            if (flag != 1) {
                error("attribute flag " + std::to_string(flag));
                return;
            }
            if (!unit(id) || !unit(value)) {
                return;
            }
            if (id > 0xFF) {
                error("attribute pair with a non-zero second byte");
                return;
            }
            list += (list.empty() ? "" : " ") + std::to_string(id) + "=" + std::to_string(value);
        }
        events.push_back("attrs {" + list + "}");
    }

    // The length counts the bytes after itself. The entry is one element however many items it
    // has, and none if an item fails to decode.
    void style()
    {
        unsigned int length = 0;
        if (!unit(length)) {
            return;
        }
        const std::size_t end = pos + length;
        if (end > block.size()) {
            error("style entry longer than the block");
            return;
        }
        std::string items;
        while (pos < end) {
            std::string item;
            if (!styleItem(end, item)) {
                return;
            }
            items += (items.empty() ? "" : " ") + item;
        }
        events.push_back("style {" + items + "}");
        count(1);
    }

    // An item is key, ':', value, ';', and the key's range decides how the value is read. The
    // units 0 0x3A 3 0x3B give "0=3".
    bool styleItem(std::size_t end, std::string& item)
    {
        unsigned int key = 0;
        unsigned int colon = 0;
        if (!unit(key) || !unit(colon)) {
            return false;
        }
        if (colon != 0x3A) {
            error("style key " + std::to_string(key) + " without ':'");
            return false;
        }
        item = std::to_string(key) + "=";
        // A number is exactly one unit and is not searched for ';', so even 59, the code of ';',
        // can be a value.
        if (key <= 13) {
            unsigned int value = 0;
            if (!unit(value)) {
                return false;
            }
            item += std::to_string(value);
        } else if (key >= 51 && key <= 58 && key != 53) {
            while (pos + 2 <= end && peek(pos) != 0x3B) {
                const unsigned int value = peek(pos);
                // A text value has one byte per unit, widened with its sign: byte 0xE4 is stored
                // as 0xFFE4 and 0x41 as 0x0041. Any other high byte is an error.
                if ((value >> 8) != ((value & 0x80) ? 0xFFu : 0u)) {
                    error("text value unit " + std::to_string(value));
                    return false;
                }
                item += static_cast<char>(value & 0xFF);
                pos += 2;
            }
        } else if (key >= 100 && key <= 118) {
            // The last unit before ';' is the unit code and the ones before it are the digits as
            // text, so all are collected first: '1' '.' '5' 2 gives "1.5em".
            std::vector<unsigned int> value;
            while (pos + 2 <= end && peek(pos) != 0x3B) {
                value.push_back(peek(pos));
                pos += 2;
            }
            if (value.empty()) {
                error("length without a unit");
                return false;
            }
            for (std::size_t i = 0; i + 1 < value.size(); ++i) {
                if (value[i] > 0x7F) {
                    error("length text unit " + std::to_string(value[i]));
                    return false;
                }
                item += static_cast<char>(value[i]);
            }
            item += unitName(value.back());
        } else {
            error("unknown style key " + std::to_string(key));
            return false;
        }
        unsigned int semicolon = 0;
        if (pos + 2 > end || !unit(semicolon) || semicolon != 0x3B) {
            // unit() may have reported the end of the block already; a second error event would
            // break the rule that one error ends the list.
            if (!failed) {
                error("style item " + std::to_string(key) + " without ';'");
            }
            return false;
        }
        return true;
    }

    static std::string unitName(unsigned int code)
    {
        static const char* const names[] = {"px", "pt", "em", "rem", "ex", "%", "in", "cm", "mm", "q", "pc", "ch"};
        if (code < std::size(names)) {
            return names[code];
        }
        return code == 0xFFFF ? "(undefined)" : "(unit " + std::to_string(code) + ")";
    }

    // The length is in bytes. Both checks come before the loop because peek() tests no bounds, and
    // pos moves on only once the text has been read.
    bool units(unsigned int length, std::string& utf8)
    {
        if (length % 2 != 0) {
            error("odd text length " + std::to_string(length));
            return false;
        }
        if (pos + length > block.size()) {
            error("text longer than the block");
            return false;
        }
        UnicodeUtil::Utf16String text;
        for (unsigned int i = 0; i < length; i += 2) {
            text.push_back(static_cast<UnicodeUtil::Utf16Unit>(peek(pos + i)));
        }
        pos += length;
        UnicodeUtil::utf16ToUtf8(utf8, text);
        return true;
    }

    // The bounds-checked read: at the block's end it records the error, leaves pos alone and
    // returns false.
    bool unit(unsigned int& value)
    {
        if (pos + 2 > block.size()) {
            error("block ends inside an entry");
            return false;
        }
        value = peek(pos);
        pos += 2;
        return true;
    }

    // The caller must know that at + 1 is inside the block. The casts keep bytes from 0x80 up from
    // being sign-extended: 34 12 reads as 0x1234.
    unsigned int peek(std::size_t at) const
    {
        return static_cast<unsigned char>(block[at]) | (static_cast<unsigned char>(block[at + 1]) << 8);
    }

    void error(const std::string& what)
    {
        events.push_back("error at " + std::to_string(pos) + ": " + what);
        failed = true;
    }

    const std::string& block;
    ElementCounting* counting;
    std::multimap<long long, long long> starts;
    std::vector<std::string> events;
    std::size_t pos = 0;
    bool failed = false;
};

} // namespace

std::vector<std::string> BlockDataDecoder::decode(const std::string& block)
{
    return decode(block, {});
}

std::vector<std::string> BlockDataDecoder::decode(const std::string& block,
                                                  const ParagraphAddresses& paragraphStarts)
{
    return Reader(block, paragraphStarts).run();
}

std::map<long long, long long> BlockDataDecoder::elementCounts(const std::string& block,
                                                               const ParagraphAddresses& paragraphStarts,
                                                               const std::function<bool(unsigned int)>& countsImage)
{
    ElementCounting counting;
    counting.countsImage = &countsImage;
    // Run for its effect on counting alone; the events, with any error among them, are discarded.
    Reader(block, paragraphStarts, &counting).run();
    return std::move(counting.counts);
}

std::string BlockDataDecoder::readBlock(const std::string& dataFile, long long address, long long length)
{
    std::ifstream in(dataFile, std::ios::binary);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    in.seekg(address);
    in.read(bytes.data(), length);
    // gcount() is what was really read, so a short file gives fewer bytes and one that cannot be
    // opened gives an empty string.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

std::string BlockDataDecoder::units(std::initializer_list<unsigned int> values)
{
    std::string bytes;
    bytes.reserve(2 * values.size());
    for (unsigned int value : values) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>((value >> 8) & 0xFF);
    }
    return bytes;
}
