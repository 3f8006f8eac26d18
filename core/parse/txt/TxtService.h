#pragma once

#include "core/foundation/model/PlatformType.h"
#include "core/parse/host/AbstractBookStructHandler.h"
#include "core/parse/host/BookParseWorkHandler.h"
#include "core/parse/txt/TxtChapterConversion.h"
#include "core/parse/txt/TxtChapterScan.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AppLogger;
class BookModel;
class ClientService;
class TxtLineReader;
struct Book;

// The handler of TXT books. The first open converts the UTF-8 text once into
// XHTML chapter files, cut at detected headings (and where a chapter is too
// large for one block of the parse), plus a ".d" catalog, all in
// the book's folder of the parse cache; later opens read the catalog only.
// The chapter files then go through the parse pipeline as the book's blocks.
// A conversion first only finds the chapters' bounds, titles and file sizes;
// each chapter is converted when the parse asks for it (TxtChapterConversion),
// and the catalog follows once every file is written.
//
// Files of a book whose cache stem (the host's getMD5) is N inside the
// parse-cache folder C (the host makes C/N):
//   chapter n (from 1): C/N/N_n.html, recorded as "N/N_n.html"
//   catalog:            C/N/N.d, one "<title>;N/N_n.html\n" line per chapter
class TxtService : public AbstractBookStructHandler, public BookParseWorkHandler {
public:
    // Most chapters one book's headings make. A heading closes its
    // chapter only once the chapter holds its share of the book (size /
    // MaxChapters bytes): a text of nothing but headings must not become a
    // file per line, while real chapters, far longer than their share, keep
    // their own files.
    static constexpr std::uintmax_t MaxChapters = 2000;
    // A chapter outgrows one block of the parse when the block buffer
    // (TextModel::BlockBufferSize) might not hold its encoded text or it
    // might have more paragraphs than the parse cache can key
    // (Position::ParagraphIndexBase). It is then cut into parts at line
    // starts, each a chapter of its own without a title line and titled
    // "<title> (2)", "<title> (3)" ... in the catalog. Books that fit keep
    // the chapters their headings give.
    static bool fitsOneBlock(const TxtChapterScan::Sums& lines);
    // What the lines can take in a block at most: bytes, and paragraphs.
    static std::uint64_t blockBytesAtMost(const TxtChapterScan::Sums& lines);
    static std::uint64_t paragraphsAtMost(const TxtChapterScan::Sums& lines);
    // At most the bytes of the entries around one paragraph's text in a block.
    static constexpr std::uint64_t LineEntryBytes = 256;
    // The chapter files a conversion keeps in memory for the parse, in bytes
    // at most; that parse reads the others back.
    static constexpr std::size_t MaxKeptChapterBytes = 8u << 20;

    // The book, client and information text stay the caller's; information may be null.
    TxtService(Book* book, const std::string& xhtmlTemplateFilePath, ClientService* client,
               PlatformType platformType, std::string* information, bool debug);
    // Finishes the conversion's files.
    ~TxtService() override;

    // Reads the catalog when there is one, else finds the chapters of the
    // book. False, with a cause in the information text, when neither gives
    // a usable chapter list. The chapter files of a conversion are made
    // afterwards: see blockDocument and finishConversion.
    bool init() override;
    // Hands the chapter files to the book model as its content files and
    // parses them (BookParseWorkService), then finishes the conversion.
    int readModel(long long position, bool firstOpen) override;
    // Converts the chapters the parse did not ask for (unless it was
    // cancelled) and waits until their files and then the catalog, which
    // marks the conversion finished, are written. A chapter file that could
    // not be written is logged and leaves no catalog, so the next open
    // converts again; this open has the chapter in memory.
    void finishConversion();
    // A running parse stops through the model's cancel flag.
    void cancelReadModel() override {}
    bool readMetainfo() override { return true; }
    // TXT books have no cover.
    std::string coverImage() override { return std::string(); }
    void clear() override;
    // One level-1 entry per chapter, replacing any catalog the model holds.
    void makeCataogs(BookModel* model) override;
    // Chapter block + 1, converted now when it is not yet, while it stays in
    // memory, until readModel ends; null once it is in its file.
    const std::string* blockDocument(int block) const override;
    // The chapter files' sizes, known from a conversion before the files are.
    const std::vector<std::uint64_t>* knownBlockSizes() const override;

    std::string getCatalogFileName() const { return bookName; }
    const std::vector<std::string>& getChapterTitles() const { return directoryNames; }
    // Chapter file names relative to the parse-cache folder.
    const std::vector<std::string>& getChapterFileNames() const { return xhtmlFileNames; }

    // The heading test, on a line as read (leading blanks included).
    static bool checkISDirectory(std::string_view line);
    // bookName/bookName_number.html
    static std::string makeXhtmlFileName(const std::string& bookName, int number);

    // A chapter file of the lines without a title line: each line a "<p>"
    // line after the template loaded by the last conversion. Nothing for no
    // lines; false when the file cannot be written.
    bool writeFile(const std::vector<std::string>& lines, const std::string& path);
    // Whether the character is a heading numeral ("一" to "十", "0" to "9").
    static bool containsKey(const std::string& character);
    // Copies the UTF-8 character starting at index into word; the index after it.
    static std::size_t getWord(std::size_t index, std::string& word, const std::string& text);
    // The byte length of a UTF-8 character from its first byte, as the
    // heading test counts it (4, 3, 2, otherwise 1).
    static int countWordWidth(unsigned char lead);
    // Leaves the text as it is: blanks inside a line are part of the book.
    static std::string deleteBlank(const std::string& text) { return text; }

private:
    // Reads the chapter list from the opened catalog at path; false, with the
    // lists empty, for a catalog this converter did not write.
    bool loadSummarize(TxtLineReader& in, const std::string& path);
    bool txtToHtmls(const std::string& folder);
    void initTemplate();
    // Finds the chapters: their bounds in the text, titles and file sizes.
    bool parse(const std::string& folder);
    // Records chapter, which ends where the text at end starts, under
    // title, and starts the next one at end.
    void closeChapter(const std::string& title, std::uint64_t end, TxtChapterConversion::Chapter& chapter,
                      std::vector<TxtChapterConversion::Chapter>& chapters);
    // The catalog's text: one line per chapter.
    std::string makeSummarize() const;
    void setInformation(const std::string& text);

    Book* book;
    std::string xhtmlTemplateFilePath;
    ClientService* client;
    // Handed on to the pipeline run of readModel.
    PlatformType platformType;
    std::string* information;
    bool debug;
    AppLogger* logger;

    std::string cachePath;
    std::string bookName;
    std::string bookCachePath;
    std::string catalogFileNamePath;

    // The template's lines, each followed by a line feed.
    std::string templateText;
    int templateLineCount = 0;
    // Chapter titles and file names, in chapter order.
    std::vector<std::string> directoryNames;
    std::vector<std::string> xhtmlFileNames;
    // The conversion whose chapter files are not all written yet.
    std::unique_ptr<TxtChapterConversion> conversion;
};
