#include "core/parse/txt/TxtService.h"

#include "core/foundation/block/TextModel.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Position.h"
#include "core/parse/host/ClientService.h"
#include "core/parse/page/BookReader.h"
#include "core/parse/pipeline/BookParseWorkService.h"
#include "core/parse/pipeline/ParseThreadPool.h"
#include "core/parse/txt/FileNameServiceC.h"
#include "core/parse/txt/TxtChapterScan.h"
#include "core/parse/txt/TxtChapterWriter.h"
#include "core/parse/txt/TxtLineReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

namespace {

const char* const Tag = "txts";
const char* const WriteTag = "txt";
const char* const PreambleTitle = "开始";
// Longer lines are never headings.
constexpr std::size_t MaxHeadingBytes = 60;
constexpr int HeadCharCount = 5;
// A text is read in pieces of at least this many bytes, at most this many at once.
constexpr std::uint64_t MinScanPieceBytes = 1u << 20;
constexpr unsigned MaxScanPieces = 8;

// The book name names a folder and files inside the parse-cache folder, so it
// must stay one plain path segment there.
bool isUsableBookName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos;
}


// Byte length of the UTF-8 character by its first byte, cut to what is left.
std::size_t charLength(unsigned char lead, std::size_t left)
{
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return length < left ? length : left;
}

bool isNumeral(std::string_view character)
{
    static const char* const chineseNumerals[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
    if (character.size() == 1) {
        return character[0] >= '0' && character[0] <= '9';
    }
    // Every one of them starts with one of these two bytes: most characters
    // are told apart by the first.
    const unsigned char lead = character.empty() ? 0 : static_cast<unsigned char>(character[0]);
    if (character.size() != 3 || (lead != 0xE4 && lead != 0xE5)) {
        return false;
    }
    for (const char* numeral : chineseNumerals) {
        if (character == numeral) {
            return true;
        }
    }
    return false;
}

bool isMeasureWord(std::string_view character)
{
    return character == "章" || character == "节" || character == "篇" || character == "卷" || character == " ";
}

bool isListMark(std::string_view character)
{
    return character == "." || character == "、";
}

// Number of numerals in a row from chars[from].
int numeralRun(const std::string_view* chars, int from)
{
    int count = 0;
    while (from + count < HeadCharCount && isNumeral(chars[from + count])) {
        ++count;
    }
    return count;
}

// Where the first "第" of the line starts, or npos. Searching for its middle
// byte, rare in Chinese text, stops far less often than for its first byte,
// which most Chinese characters share.
std::string_view::size_type findDi(std::string_view line)
{
    const char* const data = line.data();
    std::size_t from = 1;
    while (from + 2 <= line.size()) {
        const void* found = std::memchr(data + from, 0xAC, line.size() - from - 1);
        if (found == nullptr) {
            break;
        }
        const std::size_t middle = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (static_cast<unsigned char>(data[middle - 1]) == 0xE7 && static_cast<unsigned char>(data[middle + 1]) == 0xAC) {
            return middle - 1;
        }
        from = middle + 1;
    }
    return std::string_view::npos;
}

// The last heading rule: 第 and a measure word anywhere after the first byte,
// as in "正文 第一百章".
bool hasInnerChapterWord(std::string_view line)
{
    const std::string_view::size_type di = findDi(line);
    if (di == std::string_view::npos || di == 0) {
        return false;
    }
    for (const char* word : {"章", "卷", "篇", "节"}) {
        const std::string_view::size_type found = line.find(word);
        if (found != std::string_view::npos) {
            return found > 0;
        }
    }
    return false;
}

} // namespace

TxtService::TxtService(Book* book, const std::string& xhtmlTemplateFilePath, ClientService* client,
                       PlatformType platformType, std::string* information, bool debug)
    : book(book),
      xhtmlTemplateFilePath(xhtmlTemplateFilePath),
      client(client),
      platformType(platformType),
      information(information),
      debug(debug),
      logger(LogInstanceProducer::Instance()->create())
{
    if (!book || !client) {
        return;
    }
    cachePath = client->getCachePath();
    // The host's cache stem, as for the book's other parse files: two books of
    // the same name in different folders keep apart.
    bookName = client->getMD5(book->path);
    bookCachePath = FileNameServiceC::joinPath(cachePath, bookName);
    catalogFileNamePath = FileNameServiceC::joinPath(bookCachePath, bookName + ".d");
    logger->print(Tag, "catalogFileNamePath " + catalogFileNamePath);
    logger->print(Tag, "bookCachePath " + bookCachePath);
    logger->print(Tag, "xhtmlTemplateFilePath " + xhtmlTemplateFilePath);
}

TxtService::~TxtService()
{
    finishConversion();
}

void TxtService::setInformation(const std::string& text)
{
    if (information) {
        *information = text;
    }
}

bool TxtService::init()
{
    finishConversion();
    directoryNames.clear();
    xhtmlFileNames.clear();
    try {
        if (!book || !client) {
            logger->print(Tag, "init without book or client");
            return false;
        }
        if (!isUsableBookName(bookName)) {
            // An empty stem, "." or ".." would put the book's files into the
            // parse-cache folder itself or above it.
            logger->print(Tag, "Bad book name : " + book->path);
            setInformation("Bad book name : " + book->path);
            return false;
        }
        // A catalog that cannot be taken is replaced by a new conversion, so
        // the book does not fail on every later open.
        TxtLineReader catalog;
        if (catalog.open(catalogFileNamePath)) {
            if (loadSummarize(catalog, catalogFileNamePath)) {
                return true;
            }
            logger->print(Tag, "catalog refused, converting again : " + catalogFileNamePath);
            setInformation(std::string());
        }
        return txtToHtmls(bookCachePath);
    } catch (const std::exception& error) {
        setInformation(std::string("init error : ") + error.what());
        return false;
    }
}

int TxtService::readModel(long long position, bool firstOpen)
{
    // Chapter n + 1 is block n of the parse.
    std::vector<std::string>* htmlFileNames = BookModel::getBookModel(book)->getHtmlFileNames();
    htmlFileNames->clear();
    htmlFileNames->reserve(xhtmlFileNames.size());
    for (const std::string& name : xhtmlFileNames) {
        htmlFileNames->push_back(FileNameServiceC::joinPath(cachePath, name));
    }
    logger->print(Tag, "htmlFileNames size : ", static_cast<int>(htmlFileNames->size()));
    // The chapter names are full paths: no chapter prefix.
    BookParseWorkService work(book, firstOpen, position, client, platformType, information, debug);
    const int code = work.readBook("", this);
    finishConversion();
    return code;
}

void TxtService::finishConversion()
{
    if (!conversion) {
        return;
    }
    std::string unwritten;
    const bool catalogWritten = conversion->finish(catalogFileNamePath, makeSummarize(), unwritten);
    conversion.reset();
    if (catalogWritten) {
        logger->print(Tag, "makeSummarize success !!");
    } else if (unwritten == catalogFileNamePath) {
        logger->print(Tag, " makeSummarize write file fail : " + unwritten);
    } else if (!unwritten.empty()) {
        logger->print(WriteTag, " writeFile fail : " + unwritten);
    }
}

void TxtService::clear()
{
    finishConversion();
    BookModel::clearBookModel(book);
}

const std::string* TxtService::blockDocument(int block) const
{
    return conversion ? conversion->document(block) : nullptr;
}

const std::vector<std::uint64_t>* TxtService::knownBlockSizes() const
{
    return conversion ? &conversion->documentSizes() : nullptr;
}

void TxtService::makeCataogs(BookModel* model)
{
    logger->print(Tag, "makeCataogs");
    Catalog* root = model->getCatalogRoot();
    // Pages already shown look up their chapter while the parse goes on.
    std::lock_guard<std::mutex> guard(model->getTableLock());
    // A model kept in memory still holds the chapters of an earlier run.
    model->clearCatalog(root);
    std::vector<Catalog*>* catalogList = model->getCatalogList();
    for (std::size_t i = 0; i < directoryNames.size(); ++i) {
        auto catalog = std::make_unique<Catalog>();
        catalog->index = static_cast<int>(i);
        catalog->order = static_cast<int>(i);
        catalog->level = 1;
        catalog->link = FileNameServiceC::joinPath(cachePath, xhtmlFileNames[i]);
        catalog->title = directoryNames[i];
        catalogList->push_back(catalog.get());
        root->children.push_back(std::move(catalog));
    }
    logger->print(Tag, "makeCataogs success size : ", static_cast<int>(directoryNames.size()));
}

bool TxtService::checkISDirectory(std::string_view text)
{
    if (text.size() > MaxHeadingBytes) {
        return false;
    }
    const std::string_view first =
        text.empty() ? text : text.substr(0, charLength(static_cast<unsigned char>(text[0]), text.size()));
    // Only these rules look beyond a line's start.
    if (first != "第" && !isNumeral(first) && first != "上" && first != "中" && first != "下") {
        return hasInnerChapterWord(text);
    }
    static const char* const volumeStarts[] = {"上卷", "中卷", "下卷", "上篇", "中篇", "下篇"};
    for (const char* start : volumeStarts) {
        if (text.substr(0, std::char_traits<char>::length(start)) == start) {
            return true;
        }
    }

    std::string_view chars[HeadCharCount];
    std::size_t position = 0;
    for (std::string_view& character : chars) {
        if (position < text.size()) {
            const std::size_t length =
                charLength(static_cast<unsigned char>(text[position]), text.size() - position);
            character = text.substr(position, length);
            position += length;
        }
    }

    // 第 + one to three numerals + a measure word.
    if (chars[0] == "第") {
        const int numerals = numeralRun(chars, 1);
        if (numerals >= 1 && numerals <= 3 && isMeasureWord(chars[numerals + 1])) {
            return true;
        }
    }
    // One to four numerals + a list mark, or one or two numerals + 卷.
    const int numerals = numeralRun(chars, 0);
    if (numerals >= 1 && numerals <= 4 && isListMark(chars[numerals])) {
        return true;
    }
    if (numerals >= 1 && numerals <= 2 && chars[numerals] == "卷") {
        return true;
    }
    return hasInnerChapterWord(text);
}

bool TxtService::containsKey(const std::string& character)
{
    return isNumeral(character);
}

std::size_t TxtService::getWord(std::size_t index, std::string& word, const std::string& text)
{
    if (index >= text.size()) {
        word.clear();
        return index;
    }
    const std::size_t length = charLength(static_cast<unsigned char>(text[index]), text.size() - index);
    word.assign(text, index, length);
    return index + length;
}

int TxtService::countWordWidth(unsigned char lead)
{
    return static_cast<int>(charLength(lead, 4));
}

std::string TxtService::makeXhtmlFileName(const std::string& bookName, int number)
{
    const std::string digits = std::to_string(number);
    std::string name;
    name.reserve(2 * bookName.size() + digits.size() + 7);
    name.append(bookName).append("/").append(bookName).append("_").append(digits).append(".html");
    return name;
}

bool TxtService::txtToHtmls(const std::string& folder)
{
    initTemplate();
    if (templateLineCount == 0) {
        // Chapters without the document start cannot be read back; converting
        // anyway would leave them behind for every later open.
        setInformation("Open template fail : " + xhtmlTemplateFilePath);
        return false;
    }
    return parse(folder);
}

void TxtService::initTemplate()
{
    logger->print(Tag, "initTemplate");
    templateText.clear();
    templateLineCount = 0;
    TxtLineReader in;
    if (in.open(xhtmlTemplateFilePath)) {
        templateText.reserve(in.fileSize() + 1);
        char* line = nullptr;
        std::size_t length = 0;
        while (in.next(line, length)) {
            templateText.append(line, length);
            templateText += '\n';
            ++templateLineCount;
        }
    }
    logger->print(Tag, "initTemplate success size : ", templateLineCount);
}

bool TxtService::parse(const std::string& folder)
{
    logger->print(Tag, "parse : " + folder);
    std::uint64_t size = 0;
    {
        TxtLineReader in;
        if (!in.open(book->path)) {
            logger->print(Tag, "Open file fail : " + book->path);
            setInformation("Open file fail : " + book->path);
            return false;
        }
        size = in.fileSize();
    }
    const std::atomic<bool>* cancel = BookModel::getBookModel(book)->overFlag();
    // Pieces of the text are read on threads of their own; a heading's place
    // among the chapters is settled afterwards, in text order.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const int wanted = static_cast<int>(std::min<std::uint64_t>(std::min(cores, MaxScanPieces), size / MinScanPieceBytes));
    const std::vector<std::uint64_t> starts = TxtChapterScan::pieceStarts(book->path, size, wanted);
    std::vector<TxtChapterScan> scans(starts.size());
    std::vector<char> read(starts.size(), 0);
    const auto readPiece = [&](std::size_t n) {
        const std::uint64_t end = n + 1 < starts.size() ? starts[n + 1] : UINT64_MAX;
        read[n] = scans[n].read(book->path, starts[n], end - starts[n], &TxtService::checkISDirectory, cancel);
    };
    {
        ParseThreadPool::Group group;
        for (std::size_t n = 1; n < starts.size(); ++n) {
            if (ParseThreadPool::shared().run(group, [&readPiece, n] { readPiece(n); }) != 0) {
                readPiece(n);
            }
        }
        readPiece(0);
    }
    for (std::size_t n = 0; n < scans.size(); ++n) {
        if (scans[n].cancelled()) {
            setInformation("cancelled while converting : " + book->path);
            return false;
        }
        if (!read[n]) {
            logger->print(Tag, "Read file fail : " + book->path);
            setInformation("Read file fail : " + book->path);
            return false;
        }
    }

    // A heading closer than its share of the text to the one before stays a
    // line of its chapter; the text before the first heading is no such
    // chapter. A chapter too large for one block is cut into parts at the
    // last line start given before it outgrows one: the scans give one at
    // least every few thousand lines, so every part but the last is nearly
    // full. Sums run over the whole text.
    const std::uint64_t minChapterBytes = size / MaxChapters;
    const std::uint64_t partFrameBytes = TxtChapterConversion::frameBytes(templateText.size());
    const std::uint64_t titledFrameBytes = partFrameBytes + TxtChapterConversion::lineBytes("", false, true)
        - TxtChapterConversion::lineBytes("", false, false);
    std::vector<TxtChapterConversion::Chapter> chapters;
    TxtChapterConversion::Chapter chapter;
    TxtChapterScan::Sums chapterStart;
    // The line start met last, and its sums over the text.
    std::uint64_t lastOffset = 0;
    TxtChapterScan::Sums last;
    std::uint64_t headingBytes = 0;
    bool headed = false;
    std::string title = PreambleTitle;
    int part = 1;
    int cleanedLines = 0;
    const auto close = [&](std::uint64_t end, const TxtChapterScan::Sums& at) {
        chapter.documentBytes = at.lines > chapterStart.lines
            ? (chapter.titled ? titledFrameBytes : partFrameBytes) + at.documentBytes - chapterStart.documentBytes
            : 0;
        closeChapter(part == 1 ? title : title + " (" + std::to_string(part) + ")", end, chapter, chapters);
        chapterStart = at;
    };
    // Before the chapter goes on to the line start at offset.
    const auto reach = [&](std::uint64_t offset, const TxtChapterScan::Sums& at) {
        const TxtChapterScan::Sums span{at.textBytes - chapterStart.textBytes,
                                        at.documentBytes - chapterStart.documentBytes, at.lines - chapterStart.lines};
        if (!fitsOneBlock(span) && last.lines > chapterStart.lines) {
            close(lastOffset, last);
            chapter.titled = false;
            ++part;
        }
        lastOffset = offset;
        last = at;
    };
    TxtChapterScan::Sums before;
    for (const TxtChapterScan& scan : scans) {
        for (const TxtChapterScan::LineStart& line : scan.lineStarts()) {
            TxtChapterScan::Sums at = before;
            at.textBytes += line.before.textBytes;
            at.documentBytes += line.before.documentBytes;
            at.lines += line.before.lines;
            reach(line.offset, at);
            if (!line.heading || (headed && at.textBytes - headingBytes < minChapterBytes)) {
                continue;
            }
            if (at.lines > chapterStart.lines) {
                close(line.offset, at);
            }
            chapterStart = at;
            headingBytes = at.textBytes;
            headed = true;
            title = line.title;
            part = 1;
            chapter.titled = true;
        }
        before.textBytes += scan.sums().textBytes;
        before.documentBytes += scan.sums().documentBytes;
        before.lines += scan.sums().lines;
        cleanedLines += scan.cleanedLines();
    }
    reach(size, before);
    close(std::max(size, chapter.offset), before);
    if (cleanedLines > 0) {
        logger->print(Tag, "parse dropped bytes that are not valid text, lines : ", cleanedLines);
    }
    conversion = std::make_unique<TxtChapterConversion>(book->path, templateText, std::move(chapters),
                                                        MaxKeptChapterBytes, cancel, logger, debug);
    logger->print(Tag, "parse success !!");
    return true;
}

bool TxtService::fitsOneBlock(const TxtChapterScan::Sums& lines)
{
    return blockBytesAtMost(lines) <= static_cast<std::uint64_t>(TextModel::BlockBufferSize)
        && paragraphsAtMost(lines) <= static_cast<std::uint64_t>(Position::ParagraphIndexBase);
}

std::uint64_t TxtService::blockBytesAtMost(const TxtChapterScan::Sums& lines)
{
    // Two bytes per character, which takes one at least in UTF-8, a text
    // entry's head every few thousand characters, and the entries around
    // each paragraph's text.
    return 2 * lines.textBytes + lines.textBytes / 4096 + LineEntryBytes * paragraphsAtMost(lines);
}

std::uint64_t TxtService::paragraphsAtMost(const TxtChapterScan::Sums& lines)
{
    // One per line, and one more for each stretch of a long line the book
    // reader may end a paragraph after.
    return lines.lines + 1 + lines.textBytes / (BookReader::LongParagraphElements / 2);
}

void TxtService::closeChapter(const std::string& title, std::uint64_t end, TxtChapterConversion::Chapter& chapter,
                              std::vector<TxtChapterConversion::Chapter>& chapters)
{
    std::string name = makeXhtmlFileName(bookName, static_cast<int>(chapters.size()) + 1);
    chapter.length = end - chapter.offset;
    chapter.path = FileNameServiceC::joinPath(cachePath, name);
    chapters.push_back(std::move(chapter));
    directoryNames.push_back(title);
    xhtmlFileNames.push_back(std::move(name));
    chapter = TxtChapterConversion::Chapter();
    chapter.offset = end;
}

bool TxtService::writeFile(const std::vector<std::string>& lines, const std::string& path)
{
    if (lines.empty()) {
        return true;
    }
    // No title line: the first line is a "<p>" line too.
    std::string document = templateText;
    for (const std::string& line : lines) {
        TxtChapterConversion::appendLine(document, line, true, false, debug ? logger : nullptr);
    }
    TxtChapterConversion::endDocument(document);
    TxtChapterWriter writer;
    if (!writer.open(path)) {
        logger->print(WriteTag, " writeFile fail : " + path);
        return false;
    }
    writer.append(document);
    if (!writer.close()) {
        logger->print(WriteTag, " writeFile fail : " + path);
        return false;
    }
    return true;
}

std::string TxtService::makeSummarize() const
{
    logger->print(Tag, "makeSummarize");
    std::string text;
    for (std::size_t i = 0; i < directoryNames.size(); ++i) {
        text.append(directoryNames[i]).append(";").append(xhtmlFileNames[i]).append("\n");
    }
    return text;
}

bool TxtService::loadSummarize(TxtLineReader& in, const std::string& path)
{
    logger->print(Tag, "loadSummarize");
    char* data = nullptr;
    std::size_t length = 0;
    while (in.next(data, length)) {
        const std::string_view line(data, length);
        // Only the converter's own lines are taken: the title, ";" and the
        // next chapter's file name. The name is matched from the end, so a
        // title may hold ";", and a name read from disk never leads outside
        // the book's folder.
        const std::string expected = makeXhtmlFileName(bookName, static_cast<int>(xhtmlFileNames.size()) + 1);
        const std::size_t titleLength = line.size() - std::min(line.size(), expected.size() + 1);
        if (titleLength == 0 || line.substr(titleLength) != ";" + expected) {
            logger->print(Tag, " loadSummarize bad line : " + std::string(line));
            setInformation("Bad catalog line : " + std::string(line));
            directoryNames.clear();
            xhtmlFileNames.clear();
            return false;
        }
        directoryNames.emplace_back(line.substr(0, titleLength));
        if (debug) {
            logger->print(Tag, " loadSummarize : directoryName " + directoryNames.back() + "  file : " + expected);
        }
        xhtmlFileNames.push_back(expected);
    }
    if (in.failed() || xhtmlFileNames.empty()) {
        // The converter always lists at least one chapter.
        logger->print(Tag, " loadSummarize read file fail : " + path);
        setInformation("Bad catalog : " + path);
        directoryNames.clear();
        xhtmlFileNames.clear();
        return false;
    }
    logger->print(Tag, "loadSummarize success !!");
    return true;
}
