#pragma once

#include "core/foundation/model/PlatformType.h"
#include "core/parse/host/AbstractBookStructHandler.h"
#include "core/parse/host/BookParseWorkHandler.h"
#include "core/parse/txt/TxtChapterWriter.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class AppLogger;
class BookModel;
class ChapterFileQueue;
class ClientService;
class TxtLineReader;
struct Book;

// The handler of TXT books. The first open converts the UTF-8 text once into
// XHTML chapter files, cut at detected headings, plus a ".d" catalog, all in
// the book's folder of the parse cache; later opens read the catalog only.
// The chapter files then go through the parse pipeline as the book's blocks.
// A conversion hands its chapters to that parse in memory and writes their
// files meanwhile; the catalog follows once they are all written.
//
// Files of a book whose cache stem (the host's getMD5) is N inside the
// parse-cache folder C (the host makes C/N):
//   chapter n (from 1): C/N/N_n.html, recorded as "N/N_n.html"
//   catalog:            C/N/N.d, one "<title>;N/N_n.html\n" line per chapter
class TxtService : public AbstractBookStructHandler, public BookParseWorkHandler {
public:
    // Most chapters (and chapter files) one book makes. A heading closes its
    // chapter only once the chapter holds its share of the book (size /
    // MaxChapters bytes): a text of nothing but headings must not become a
    // file per line, while real chapters, far longer than their share, keep
    // their own files.
    static constexpr std::uintmax_t MaxChapters = 2000;
    // The chapter files a conversion keeps in memory for the parse that
    // follows it, in bytes at most; that parse reads the others back.
    static constexpr std::size_t MaxKeptChapterBytes = 8u << 20;

    // The book, client and information text stay the caller's; information may be null.
    TxtService(Book* book, const std::string& xhtmlTemplateFilePath, ClientService* client,
               PlatformType platformType, std::string* information, bool debug);
    // Finishes the conversion's files.
    ~TxtService() override;

    // Reads the catalog when there is one, else converts the book. False, with
    // a cause in the information text, when neither gives a usable chapter list.
    // The chapter files of a conversion may still be being written when it
    // returns: see finishConversion.
    bool init() override;
    // Hands the chapter files to the book model as its content files and
    // parses them (BookParseWorkService), then finishes the conversion.
    int readModel(long long position, bool firstOpen) override;
    // Waits until the chapter files of the last conversion and then its
    // catalog, which marks the conversion finished, are written. A chapter
    // file that could not be written is logged and leaves no catalog, so the
    // next open converts again; this open has the chapter in memory.
    void finishConversion();
    // A running parse stops through the model's cancel flag.
    void cancelReadModel() override {}
    bool readMetainfo() override { return true; }
    // TXT books have no cover.
    std::string coverImage() override { return std::string(); }
    void clear() override;
    // One level-1 entry per chapter, replacing any catalog the model holds.
    void makeCataogs(BookModel* model) override;
    // Chapter block + 1 as the conversion just wrote it, until readModel ends.
    const std::string* blockDocument(int block) const override;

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
    bool parse(const std::string& folder);
    // Adds a line to chapter `number`, the one being converted: its first
    // line creates the chapter's file and becomes the "<h1>" title after the
    // template, every later one a "<p>" line. Markup tells whether the line
    // holds characters to escape. False when the file cannot be created.
    bool addChapterLine(std::string_view line, bool markup, int number);
    // Appends the line to writer as a "<p>" line.
    void addParagraphLine(std::string_view line, bool markup);
    // Appends the line's text to writer, escaped when it holds markup.
    void appendText(std::string_view line, bool markup);
    // Ends the file of the chapter being converted, chapter `number`, when it
    // has lines (no file for none) and records the chapter; false when its
    // file could not be written. A chapter gathered whole in memory is
    // written by chapterFiles.
    bool closeChapter(const std::string& title, int& number);
    // Ends the document in writer and closes it; false when any of it
    // could not be written.
    bool finishChapterFile();
    // Logs and reports a chapter file that could not be written.
    void failWrite(const std::string& path);
    // Hands the catalog to chapterFiles, which writes it at path after the
    // chapter files.
    void makeSummarize(const std::string& path);
    void setInformation(const std::string& text);
    void forgetChapterDocuments();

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
    // The chapter being written and the number of its lines.
    TxtChapterWriter writer;
    std::size_t chapterLines = 0;
    // The bytes of the chapter files this conversion wrote, by block (empty
    // for a chapter without a file or beyond MaxKeptChapterBytes): the parse
    // reads them from here instead of from the files just written. A deque,
    // so the chapters being written keep their place while more are added.
    std::deque<std::string> chapterDocuments;
    std::size_t keptChapterBytes = 0;
    // The conversion's chapter files still being written, and whether the
    // catalog was handed to them (the conversion went through).
    std::unique_ptr<ChapterFileQueue> chapterFiles;
    bool catalogDue = false;
};
