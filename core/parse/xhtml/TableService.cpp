/*
 * Estimates the heights of table cells by simulating their lines. loadTableUnitWidth() settles the
 * column widths; then init() starts each cell with its line width, and text, images, paragraphs
 * and breaks follow in document order. Text is only measured and collected in run; it turns into
 * lines when something ends the line or the height is asked for. The cell's state is shared by
 * these calls, so one cell must be finished before the next init().
 */
#include "core/parse/xhtml/TableService.h"

#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/text/ArabicJoining.h"
#include "core/foundation/text/CharWidthClass.h"
#include "core/foundation/text/NumService.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "core/parse/page/BookReader.h"

#include <algorithm>

namespace {

const char* const Tag = "TableService";

} // namespace

// Members are built in the order the class declares them: the two mark lists must stay declared
// before breaker, which is handed them here.
TableService::TableService(PlatformType platform, ReadAreaConfig* config, LocalService* localService,
                           BookReader* reader)
    : platform(platform), config(config), reader(reader), widths(localService),
      logger(LogInstanceProducer::Instance()->create()),
      headMarks(BookModel::notRowHeadCharVector), tailMarks(BookModel::notRowTailCharVector),
      breaker(headMarks, tailMarks)
{
}

void TableService::loadTableUnitWidth(const std::vector<const TextStyle*>& cellStyles)
{
    const int readWidth = config->readWidth;
    // A column narrower than one character of the reading font could not take
    // any text; shares may even come out negative when declared widths exceed
    // the row.
    const int narrowest = std::max(config->fontSize, 1) + CellInset;
    const auto store = [this, narrowest](int index, long long width) {
        // emplace leaves a column that already has a width as it is, so a later row cannot move
        // it.
        tableUnitWidthMap.emplace(index, std::max(NumService::clampToInt(width), narrowest));
    };

    const int cells = static_cast<int>(cellStyles.size());
    // -1 marks a cell without a usable width, which gets a share of what is left.
    std::vector<long long> given(cellStyles.size(), -1);
    int n = 0;
    long long sum = 0;
    for (int i = 0; i < cells; ++i) {
        const TextStyle* style = cellStyles[i];
        const TextStyle::Unit* width = style != nullptr ? style->getUnit(TextStyle::WIDTH) : nullptr;
        if (width == nullptr || width->unit <= TextStyle::PIXEL) {
            continue;
        }
        const int base = width->unit == TextStyle::EM_100 ? config->fontSize : readWidth;
        // An em width is taken from the reading font size, other units from the reading width; a
        // negative value counts as the whole base.
        given[i] = width->value >= 0
            ? TextStyle::getValueBySizeUnit(width->value, width->unit, base, config->scale, base)
            : base;
        ++n;
        sum += given[i];
    }
    // Declared widths wider than the row are narrowed alike, so that the row
    // and the columns without a width still fit the page.
    const long long room = readWidth - static_cast<long long>(cells - n) * narrowest;
    // Room can be negative in a row of many cells, so sum > 0 is tested as well to keep the
    // division below from dividing by zero.
    const bool narrowed = sum > room && sum > 0;
    long long kept = 0;
    for (int i = 0; i < cells; ++i) {
        if (given[i] >= 0) {
            const long long width = narrowed ? given[i] * std::max(room, 0LL) / sum : given[i];
            store(i, width);
            kept += width;
        }
    }
    sum = kept;
    // Also ends an empty row; going on would divide by zero.
    if (n == cells) {
        return;
    }
    const long long share = (readWidth - sum) / (cells - n);
    for (int i = 0; i < cells; ++i) {
        if (given[i] < 0) {
            store(i, share);
        }
    }
}

int TableService::getTableUnitWidth(int index) const
{
    const auto found = tableUnitWidthMap.find(index);
    return found != tableUnitWidthMap.end() ? found->second : 0;
}

CharWidthClass::Strong TableService::textAfter(const std::string& text, int from, const std::string& language) const
{
    if (!CharWidthClass::needsTextAfter(widthContext, language)) {
        return CharWidthClass::NoText;
    }
    const int n = static_cast<int>(text.size());
    int seen = 0;
    for (int at = from; at < n && seen < CharWidthClass::Reach; ++seen) {
        UnicodeUtil::Ucs4Char c = ' ';
        // Moves on by at least one byte, so the scan ends even on bytes that decode to nothing.
        at += std::max(1, UnicodeUtil::firstChar(c, text.data() + at, n - at));
        const CharWidthClass::Strong strong = CharWidthClass::strongOf(c);
        if (strong != CharWidthClass::NoText) {
            return strong;
        }
    }
    return CharWidthClass::NoText;
}

void TableService::init(int width)
{
    widthContext = CharWidthClass::Context();
    lineWidth = width;
    currentHeight = 0;
    lineHeight = 0;
    run.clear();
}

void TableService::closeLine(int spacing)
{
    // Added in long long and then clamped, so a very tall cell cannot overflow int.
    currentHeight = NumService::clampToInt(static_cast<long long>(currentHeight) + lineHeight + spacing);
    lineHeight = 0;
}

void TableService::breakRun()
{
    // Puts the finished lines into currentHeight and the last one into lineHeight, which the
    // callers then close. The run must be emptied afterwards, or its characters would be counted
    // again at the next line end.
    settle(currentHeight, lineHeight);
    run.clear();
}

// Works on the caller's two heights rather than the members, so getCurrentHeight() can ask in the
// middle of a cell without ending its line. Lines of 20, 20 and 30 add 50 to ended (two lines with
// their spacing) and leave 30 in current.
void TableService::settle(int& ended, int& current) const
{
    if (run.empty()) {
        return;
    }
    const std::vector<CellLineBreaker::Line> lines = breaker.lines(run, lineWidth, current);
    long long height = ended;
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        height += lines[k].height + LineSpacing;
    }
    ended = NumService::clampToInt(height);
    current = lines.back().height;
}

void TableService::startParagraph()
{
    breakRun();
    // With no line open nothing is added, so paragraph starts in a row cost no height.
    if (lineHeight != 0) {
        closeLine(LineSpacing);
    }
}

void TableService::addImageLine(int imageHeight)
{
    breakRun();
    // Text and image share the line, so the taller one counts: text of 20 beside an image of 100
    // adds 105 with the spacing.
    lineHeight = std::max(lineHeight, imageHeight);
    closeLine(LineSpacing);
}

void TableService::breakLine()
{
    breakRun();
    // True only when no text is waiting, as after another break; a break that ends text adds no
    // line of its own.
    if (lineHeight == 0) {
        lineHeight = fontSizeOf(nullptr);
    }
    closeLine(LineSpacing);
}

int TableService::fontSizeOf(const TextStyle* style) const
{
    const TextStyle::Unit* size = style != nullptr ? style->getUnit(TextStyle::FONT_SIZE) : nullptr;
    if (size == nullptr || size->value < 0) {
        // A missing or negative size falls back to the reading font size, which is also the base
        // for relative sizes.
        return config->fontSize;
    }
    return TextStyle::getValueBySizeUnit(size->value, size->unit, config->fontSize, config->scale, config->fontSize);
}

int TableService::charWidth(const char* text, int length, int fontSize, bool wide)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    // Four-byte characters are handled before wide is looked at. They and the wide ones get
    // wordSpace added; the narrow ones below do not.
    if (lead >= 0xF0) {
        return (platform == Android ? fontSize : widths.width(fontSize, text, length)) + config->wordSpace;
    }
    if (wide) {
        return fontSize + config->wordSpace;
    }
    if (platform != Android) {
        return widths.width(fontSize, text, length);
    }
    // Android measures with the paginator's table of widths by character code.
    if (lead >= 0xC0 && length == 2) {
        // Joins the payload bits of both bytes: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        return reader->getCharWidth(fontSize, ((lead & 0x1F) << 6) | (text[1] & 0x3F));
    }
    return reader->getCharWidth(fontSize, lead);
}

int TableService::letterWidth(const std::string& text, int position, int length, int fontSize)
{
    const UnicodeUtil::Ucs4Char shown =
        ArabicJoining::measuredAt(text, static_cast<std::size_t>(position), static_cast<std::size_t>(length));
    // Such a letter adds no width, though its character still enters the run.
    if (shown == 0) {
        return 0;
    }
    if (shown != ArabicJoining::Unchanged) {
        char bytes[4];
        return charWidth(bytes, UnicodeUtil::ucs4ToUtf8(bytes, shown), fontSize, false);
    }
    const std::string_view laidOut =
        UnicodeUtil::laidOutAs(std::string_view(text.data() + position, static_cast<std::size_t>(length)));
    return charWidth(laidOut.data(), static_cast<int>(laidOut.size()), fontSize, false);
}

// Returns no height: it appends measured characters to run, and getCurrentHeight() or the next
// line end turns them into lines. Calls in a row therefore continue the same line, each character
// keeping its own size and language.
void TableService::getTableUnitHeight(const std::string& text, const TextStyle* style)
{
    if (text.empty()) {
        return;
    }
    const int fontSize = fontSizeOf(style);
    static const std::string none;
    const std::string& language = style != nullptr ? style->language : none;
    currentFontSize = fontSize;
    if (debug) {
        logger->print(Tag, "getTableUnitHeight this->currentFontSize : ", currentFontSize);
    }
    int hyphen = -1;  // measured once a letter may take one after it
    const char* data = text.data();
    const int n = static_cast<int>(text.size());
    int position = 0;
    while (position < n) {
        const auto lead = static_cast<unsigned char>(data[position]);
        const int wanted = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        // A character cut short at the end of the text takes only the bytes that are there, so
        // nothing is read past it.
        const int length = std::min(wanted, n - position);
        CellLineBreaker::Char c;
        const std::string_view shown =
            UnicodeUtil::laidOutAs(std::string_view(data + position, static_cast<std::size_t>(length)));
        c.text.assign(shown);
        UnicodeUtil::Ucs4Char code = ' ';
        UnicodeUtil::firstChar(code, data + position, length);
        // The width class is asked only from 0x800 on, that is for characters of three or more
        // bytes; below that a character is narrow.
        const bool wide = code >= 0x800 && CharWidthClass::isWide(code, widthContext, language,
                                                                  textAfter(text, position + length, language));
        // Must follow isWide(), which needs the context as it was before this character.
        widthContext = CharWidthClass::after(widthContext, code);
        c.width = wide ? charWidth(shown.data(), static_cast<int>(shown.size()), fontSize, true)
                       : letterWidth(text, position, length, fontSize);
        c.size = fontSize;
        if (UnicodeUtil::isWordLetter(c.text)) {
            hyphen = hyphen < 0 ? charWidth("-", 1, fontSize, false) : hyphen;
            c.hyphenWidth = hyphen;
        }
        if (style != nullptr) {
            c.language = style->language;
        }
        run.push_back(std::move(c));
        position += length;
    }
}

int TableService::getCurrentHeight() const
{
    // Copies, so that asking for the height changes nothing and more text may follow.
    int ended = currentHeight;
    int current = lineHeight;
    settle(ended, current);
    if (debug) {
        logger->print(Tag, "getCurrentHeight this->currentFontSize : ", currentFontSize);
    }
    return NumService::clampToInt(static_cast<long long>(ended) + current);
}
