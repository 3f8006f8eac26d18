#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class AppLogger;
class ChapterFileQueue;
class TxtChapterWriter;

// Turns the chapters of a UTF-8 text, whose bounds are known already, into
// XHTML chapter files one at a time, as the parse asks for them: the text is
// read again chapter by chapter, so the first page waits for its own chapter
// only. The documents of the first chapters stay in memory for the parse, up
// to a limit, and are written by a ChapterFileQueue beside it; a later
// chapter is written by the thread that asks for it, and then read back.
//
// A chapter file holds the template, its first line as the "<h1>" title
// (unless the chapter has none) and every later line as a "<p>" line, each
// without its leading ASCII spaces and with what is no XML text dropped;
// lines left empty are left out.
class TxtChapterConversion {
public:
    // Where a chapter lies in the text and what it becomes.
    struct Chapter {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
        // The size of its file, 0 for a chapter of no line (which gets none).
        std::uint64_t documentBytes = 0;
        // The file's full path.
        std::string path;
        // Whether its first line is its title; not in the parts after the
        // first of a chapter cut to fit the parse's blocks.
        bool titled = true;
    };

    // What cleanLine found in a line.
    struct LineScan {
        // Bytes that are no XML text were dropped.
        bool dropped = false;
        // The line holds "&", "<" or ">", which the chapter file writes as entities.
        bool markup = false;
    };

    // The chapters' documents within keptBytes (the first ones, together)
    // stay in memory. Cancel and logger stay the caller's.
    TxtChapterConversion(std::string textPath, std::string templateText, std::vector<Chapter> chapters,
                         std::size_t keptBytes, const std::atomic<bool>* cancel, AppLogger* logger, bool debug);
    // Finishes the files given to the queue; no catalog.
    ~TxtChapterConversion();
    TxtChapterConversion(const TxtChapterConversion&) = delete;
    TxtChapterConversion& operator=(const TxtChapterConversion&) = delete;

    // Chapter block + 1, converted first when it is not yet: its document
    // when it stays in memory, null when it is in its file (written by
    // then) or has none. Any thread may ask, for any chapter, at any time
    // before finish.
    const std::string* document(int block);
    // The size of each chapter's file, in chapter order.
    const std::vector<std::uint64_t>& documentSizes() const { return sizes; }
    // Converts the chapters not asked for (unless cancelled), waits for
    // every file, and then writes catalogText to catalogPath only when all
    // were written. Whether the catalog was written; when not, failedPath is
    // the first file in chapter order (the catalog after all) that could not
    // be written, or empty when the conversion was cancelled or the text
    // could not be read again.
    bool finish(const std::string& catalogPath, std::string catalogText, std::string& failedPath);

    // Drops, in place, every byte that is no XML text and shortens size to
    // what is left.
    static LineScan cleanLine(char* data, std::size_t& size);
    // Passes over the UTF-8 byte order mark the line begins with, if any.
    static void skipByteOrderMark(char*& data, std::size_t& size);
    // The line without its leading ASCII spaces: what a chapter file holds of it.
    static std::string_view textOf(std::string_view line);
    // Appends a line's text as the document's "<h1>" title when first, else
    // as a "<p>" line (logged to debugLog when given), escaped when it holds
    // markup.
    static void appendLine(std::string& document, std::string_view text, bool markup, bool first,
                           AppLogger* debugLog = nullptr);
    // Ends a document whose lines are appended.
    static void endDocument(std::string& document);
    // The bytes a line that cleanLine left non-empty takes in a chapter file
    // (without its leading ASCII spaces, as text): as its title when first,
    // else as a "<p>" line.
    static std::uint64_t lineBytes(std::string_view text, bool markup, bool first);
    // The bytes a chapter file adds around its lines.
    static std::uint64_t frameBytes(std::size_t templateBytes);

private:
    enum class State { Waiting, Converting, Done };

    // Bytes of a document gathered before they go to its file.
    static constexpr std::size_t FileStagingBytes = 256 * 1024;

    // Reads and converts chapter block into document, or through it into
    // file when one is given; false when the text could not be read.
    bool convert(int block, std::string& document, TxtChapterWriter* file) const;
    // Converts a chapter not kept in memory straight into its file; into
    // memory when the file cannot be written.
    void convertToFile(int block);
    // Keeps a chapter's document in memory and hands it to the queue.
    void store(int block, std::string&& document);
    void keepFailure(int block, const std::string& path);

    const std::string textPath;
    const std::string templateText;
    const std::vector<Chapter> chapters;
    std::vector<std::uint64_t> sizes;
    const std::atomic<bool>* cancel;
    AppLogger* logger;
    const bool debug;
    // The first chapters whose files together stay within the kept bytes.
    std::size_t keptChapters = 0;

    std::mutex mutex;
    std::condition_variable ready;
    std::vector<State> states;
    std::vector<std::string> documents;
    int firstFailure = -1;
    std::string failedPath;

    std::mutex queueMutex;
    std::unique_ptr<ChapterFileQueue> files;
};
