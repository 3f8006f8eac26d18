/*
 * Converts chapters on demand: document claims a waiting chapter under the mutex, converts it
 * unlocked and wakes the threads that wait for the same one. Early chapters go through store into
 * documents and from there to the queue as views, while later ones stream through a staging buffer
 * into their files. Each result is checked against the size computed beforehand, so lineBytes and
 * frameBytes must count exactly what appendLine and endDocument write. Failures from all threads
 * meet in keepFailure, and finish passes the catalog to the queue only when there is none.
 */
#include "core/parse/txt/TxtChapterConversion.h"

#include "core/foundation/log/AppLogger.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/parse/pipeline/ParseThreadPool.h"
#include "core/parse/txt/ChapterFileQueue.h"
#include "core/parse/txt/TxtChapterWriter.h"
#include "core/parse/txt/TxtLineReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

const std::string WriteTag = "txt";
constexpr std::string_view Bom = "\xEF\xBB\xBF";
constexpr std::string_view DocumentEnd = "</body></html>";

// Byte length of the character starting at p (which has `left` bytes) that
// an XML 1.0 document may hold, or 0: a well-formed sequence
// (UnicodeUtil::wellFormedSequence) other than U+FFFE, U+FFFF and the C0
// controls but tab and carriage return. An XML reader stops at anything else,
// which would cut the chapter short.
std::size_t xmlCharLength(const unsigned char* p, std::size_t left)
{
    const unsigned char lead = p[0];
    if (lead < 0x80) {
        return lead >= 0x20 || lead == '\t' || lead == '\r' ? 1 : 0;
    }
    const UnicodeUtil::Utf8Sequence sequence = UnicodeUtil::wellFormedSequence(p, left);
    if (sequence.kind != UnicodeUtil::Utf8Sequence::Character) {
        return 0;
    }
    // Reading p[2] is within bounds: a well-formed sequence with this lead has three bytes.
    if (lead == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
        return 0;
    }
    return sequence.length;
}

} // namespace

// The member initializers take the count from this->chapters, as the parameter of the same name is
// already moved from; chapters must therefore stay declared before states and documents.
TxtChapterConversion::TxtChapterConversion(std::string textPath, std::string templateText,
                                           std::vector<Chapter> chapters, std::size_t keptBytes,
                                           const std::atomic<bool>* cancel, AppLogger* logger, bool debug)
    : textPath(std::move(textPath)),
      templateText(std::move(templateText)),
      chapters(std::move(chapters)),
      cancel(cancel),
      logger(logger),
      debug(debug),
      states(this->chapters.size(), State::Waiting),
      documents(this->chapters.size()),
      files(std::make_unique<ChapterFileQueue>(ParseThreadPool::shared()))
{
    sizes.reserve(this->chapters.size());
    std::uint64_t kept = 0;
    for (const Chapter& chapter : this->chapters) {
        sizes.push_back(chapter.documentBytes);
        kept += chapter.documentBytes;
        // The sum goes on growing past the limit, so the kept chapters are an unbroken run from
        // the start: with a limit of 100 and sizes 60, 50 and 10, the sums are 60, 110 and 120 and
        // only the first is kept.
        if (kept <= keptBytes) {
            ++keptChapters;
        }
    }
}

// Members go in reverse order of declaration, so files is destroyed first and waits for its writes
// while the documents its views point into still exist.
TxtChapterConversion::~TxtChapterConversion() = default;

const std::string* TxtChapterConversion::document(int block)
{
    if (block < 0 || static_cast<std::size_t>(block) >= chapters.size()) {
        return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(block);
    std::unique_lock<std::mutex> lock(mutex);
    if (states[index] == State::Waiting) {
        states[index] = State::Converting;
        // Other chapters can be converted meanwhile, and store, convertToFile and keepFailure lock
        // this mutex themselves.
        lock.unlock();
        // Those waiting for the chapter are let go however its conversion ends.
        const auto done = [this, index, &lock] {
            lock.lock();
            states[index] = State::Done;
            ready.notify_all();
        };
        try {
            if (index >= keptChapters) {
                convertToFile(block);
            } else {
                std::string converted;
                if (!convert(block, converted, nullptr)) {
                    logger->print(WriteTag, " chapter read fail : " + textPath);
                    keepFailure(block, std::string());
                }
                // A document cut short by a failed read is stored as well; the failure kept above
                // holds back the catalog.
                store(block, std::move(converted));
            }
        } catch (...) {
            // Must come before done, which leaves the mutex locked.
            keepFailure(block, std::string());
            done();
            throw;
        }
        done();
    }
    ready.wait(lock, [&] { return states[index] == State::Done; });
    // The pointer stays good after unlocking: documents is never resized, and an entry no longer
    // changes once its state is Done.
    return documents[index].empty() ? nullptr : &documents[index];
}

bool TxtChapterConversion::convert(int block, std::string& document, TxtChapterWriter* file) const
{
    const Chapter& chapter = chapters[static_cast<std::size_t>(block)];
    if (chapter.documentBytes == 0) {
        return true;
    }
    TxtLineReader in;
    if (!in.open(textPath, chapter.offset, chapter.length)) {
        return false;
    }
    // Into a file, the document passes through a small buffer used again
    // and again: a large chapter's copy in fresh memory would cost a page
    // fault every few kilobytes.
    std::uint64_t passed = 0;
    // Does nothing without a file, where the document simply goes on growing in memory.
    const auto pass = [&document, file, &passed] {
        if (file != nullptr) {
            file->append(document);
            passed += document.size();
            document.clear();
        }
    };
    document.reserve(file != nullptr ? FileStagingBytes : chapter.documentBytes);
    bool first = true;
    char* data = nullptr;
    std::size_t length = 0;
    for (bool textStart = chapter.offset == 0; in.next(data, length); textStart = false) {
        if (textStart) {
            skipByteOrderMark(data, length);
        }
        const LineScan scan = cleanLine(data, length);
        if (length == 0) {
            continue;
        }
        // The template waits for the first line that is kept, so a chapter without one yields an
        // empty document instead of a bare frame.
        if (first) {
            document.append(templateText);
        }
        appendLine(document, textOf(std::string_view(data, length)), scan.markup, first && chapter.titled,
                   debug ? logger : nullptr);
        first = false;
        if (document.size() >= FileStagingBytes) {
            pass();
        }
    }
    if (!first) {
        endDocument(document);
    }
    pass();
    // A text changed since its chapters were found no longer fits them.
    return !in.failed() && (file != nullptr ? passed : document.size()) == chapter.documentBytes;
}

void TxtChapterConversion::convertToFile(int block)
{
    const Chapter& chapter = chapters[static_cast<std::size_t>(block)];
    if (chapter.documentBytes == 0) {
        return;
    }
    const std::string& path = chapter.path;
    std::string staging;
    TxtChapterWriter writer;
    bool read = true;
    // When the file cannot be opened, read stays true and the chapter takes the path of a failed
    // write below.
    if (writer.open(path)) {
        read = convert(block, staging, &writer);
        // close is called first, so it also runs after a failed read.
        if (writer.close() && read) {
            return;
        }
    }
    if (!read) {
        logger->print(WriteTag, " chapter read fail : " + textPath);
        keepFailure(block, std::string());
        return;
    }
    keepFailure(block, path);
    // This parse reads the chapter from memory instead.
    std::string document;
    if (!convert(block, document, nullptr)) {
        logger->print(WriteTag, " chapter read fail : " + textPath);
        return;
    }
    std::lock_guard<std::mutex> lock(mutex);
    documents[static_cast<std::size_t>(block)] = std::move(document);
}

void TxtChapterConversion::store(int block, std::string&& document)
{
    const std::size_t index = static_cast<std::size_t>(block);
    const std::string& path = chapters[index].path;
    if (document.empty()) {
        return;
    }
    // The view is taken from the string in its final place, since moving a short string can move
    // its characters too.
    std::string_view kept;
    {
        std::lock_guard<std::mutex> lock(mutex);
        documents[index] = std::move(document);
        kept = documents[index];
    }
    // Serves as the queue's rule of one giving thread at a time. It is apart from mutex because
    // add may write the file right here, which would hold up every thread asking for a chapter.
    std::lock_guard<std::mutex> lock(queueMutex);
    files->add(path, kept);
}

void TxtChapterConversion::keepFailure(int block, const std::string& path)
{
    std::lock_guard<std::mutex> lock(mutex);
    // The lowest block wins whatever order the threads fail in: after 5 and then 2, a failure of 4
    // changes nothing. A second failure of the same block leaves the first one's path.
    if (firstFailure < 0 || block < firstFailure) {
        firstFailure = block;
        failedPath = path;
    }
}

bool TxtChapterConversion::finish(const std::string& catalogPath, std::string catalogText, std::string& failed)
{
    bool whole = true;
    for (std::size_t block = 0; block < chapters.size(); ++block) {
        if (cancel != nullptr && cancel->load()) {
            whole = false;
            break;
        }
        // Returns at once for a chapter that is done and waits for one another thread is
        // converting.
        document(static_cast<int>(block));
    }
    bool converted = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        converted = firstFailure < 0;
        failed = failedPath;
    }
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        if (whole && converted) {
            files->close(catalogPath, std::move(catalogText));
        } else {
            // The files already given are still written, but no catalog follows.
            files->close();
        }
    }
    // The queue's files come first in chapter order.
    std::string unwritten;
    if (!files->finish(unwritten)) {
        failed = unwritten;
        return false;
    }
    return whole && converted;
}

TxtChapterConversion::LineScan TxtChapterConversion::cleanLine(char* data, std::size_t& size)
{
    LineScan scan;
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(data);
    // Most lines keep every byte: they are only looked at, up to the first
    // byte to drop, if any.
    std::size_t read = 0;
    bool markup = false;
    while (read < size) {
        const unsigned char lead = bytes[read];
        if (lead >= 0x20 && lead < 0x80) {
            markup |= (lead == '&') | (lead == '<') | (lead == '>');
            ++read;
        } else if (lead >= 0xE1 && lead <= 0xEE && lead != 0xED && read + 3 <= size
                   && UnicodeUtil::isContinuation(bytes[read + 1]) && UnicodeUtil::isContinuation(bytes[read + 2])) {
            // Most of a Chinese text: leads that allow no overlong form, no
            // surrogate and no non-character.
            read += 3;
        } else {
            const std::size_t length = xmlCharLength(bytes + read, size - read);
            if (length == 0) {
                break;
            }
            read += length;
        }
    }
    scan.markup = markup;
    if (read == size) {
        return scan;
    }
    // From the first byte to drop on, what is kept moves up.
    scan.dropped = true;
    // For the bytes "a", 0x01, "b", "<" the first loop stops at index 1; "b" and "<" then move to
    // 1 and 2, size becomes 3 and markup is set.
    std::size_t write = read;
    while (read < size) {
        const unsigned char lead = bytes[read];
        const std::size_t length = xmlCharLength(bytes + read, size - read);
        if (length == 0) {
            // Only one byte is dropped, so the next one is tried as the start of a character.
            ++read;
            continue;
        }
        scan.markup = scan.markup || lead == '&' || lead == '<' || lead == '>';
        // Source and target overlap when a character moves by less than its own length.
        std::memmove(data + write, data + read, length);
        read += length;
        write += length;
    }
    size = write;
    return scan;
}

void TxtChapterConversion::skipByteOrderMark(char*& data, std::size_t& size)
{
    if (std::string_view(data, size).substr(0, Bom.size()) == Bom) {
        data += Bom.size();
        size -= Bom.size();
    }
}

std::string_view TxtChapterConversion::textOf(std::string_view line)
{
    // A line of nothing but spaces is returned whole, so it still becomes a line of the chapter.
    const std::string_view::size_type start = line.find_first_not_of(' ');
    return line.substr(start == std::string_view::npos ? 0 : start);
}

void TxtChapterConversion::appendLine(std::string& document, std::string_view text, bool markup, bool first,
                                      AppLogger* debugLog)
{
    document.append(first ? "<h1>" : "<p>");
    if (markup) {
        TxtChapterWriter::appendEscaped(document, text);
    } else {
        document.append(text);
    }
    document.append(first ? "</h1>\n" : "</p>\n");
    if (debugLog != nullptr && !first) {
        std::string shown = "writeFile content <p>";
        TxtChapterWriter::appendEscaped(shown, text);
        debugLog->print(WriteTag, shown + "</p>");
    }
}

void TxtChapterConversion::endDocument(std::string& document) { document.append(DocumentEnd); }

std::uint64_t TxtChapterConversion::lineBytes(std::string_view text, bool markup, bool first)
{
    // "a<b&c" as a "<p>" line takes 5 + 8 bytes, then 3 more for "<" and 4 for "&", 20 in all; as
    // a title it takes 22. "gt;" is as long as "lt;", so one length does for both.
    std::uint64_t bytes = text.size() + (first ? std::strlen("<h1></h1>\n") : std::strlen("<p></p>\n"));
    if (markup) {
        for (const char c : text) {
            bytes += c == '&' ? std::strlen("amp;") : c == '<' || c == '>' ? std::strlen("lt;") : 0;
        }
    }
    return bytes;
}

std::uint64_t TxtChapterConversion::frameBytes(std::size_t templateBytes)
{
    // The closing tags take 14 bytes, so a template of 300 gives 314.
    return templateBytes + DocumentEnd.size();
}
