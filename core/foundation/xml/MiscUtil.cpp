/*
 * Sorts links into internal and external, splits archive entry paths into directory and file
 * parts, and undoes percent escapes. Both path functions work from the same two offsets, the
 * entry's start and the file's start, so for a path that names an entry the prefix and the file
 * name joined give the path back.
 */
#include "core/foundation/xml/MiscUtil.h"

#include "core/foundation/io/FSManager.h"
#include "core/foundation/text/StringService.h"

namespace {

const int InternalHyperlink = 15;
const int ExternalHyperlink = 37;

// Where the entry name of an archive entry path starts, or npos when the path
// names no entry (no delimiter, or nothing after it).
std::size_t entryNameStart(const std::string& path)
{
    const FSManager* manager = FSManager::Instance();
    const int delimiter = manager->findLastFileNameDelimiter(path);
    // The sign is tested first, as the cast would turn -1 into a huge index. The character found
    // must also occur among the archive delimiters.
    if (delimiter < 0 || static_cast<std::size_t>(delimiter) + 1 >= path.size() ||
        manager->fileNameDelimiter().find(path[delimiter]) == std::string::npos) {
        return std::string::npos;
    }
    return static_cast<std::size_t>(delimiter) + 1;
}

// Where the file part of an entry name starts.
std::size_t fileNameStart(const std::string& path, std::size_t entryStart)
{
    const std::string separator = FSManager::Instance()->dirDelimiter();
    // A separator before entryStart belongs to the path of the archive itself, so the entry then
    // counts as lying at the root.
    const std::size_t last = path.rfind(separator);
    return last == std::string::npos || last < entryStart ? entryStart : last + separator.size();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

int MiscUtil::referenceLinkType(const std::string& link)
{
    for (const char* scheme : {"http://", "https://", "ftp://", "mailto:"}) {
        if (StringService::stringStartsWith(link, scheme)) {
            return ExternalHyperlink;
        }
    }
    return InternalHyperlink;
}

std::string MiscUtil::htmlDirectoryPrefix(const std::string& path)
{
    const std::size_t entryStart = entryNameStart(path);
    if (entryStart == std::string::npos) {
        return std::string();
    }
    return path.substr(0, fileNameStart(path, entryStart));
}

std::string MiscUtil::htmlFileName(const std::string& path)
{
    const std::size_t entryStart = entryNameStart(path);
    if (entryStart == std::string::npos) {
        return path;
    }
    return path.substr(fileNameStart(path, entryStart));
}

std::string MiscUtil::decodeHtmlURL(const std::string& url)
{
    // Most references escape nothing: one copy instead of a byte-by-byte append.
    if (url.find('%') == std::string::npos) {
        return url;
    }
    std::string decoded;
    decoded.reserve(url.size());
    for (std::size_t i = 0; i < url.size(); ++i) {
        // An escape needs two characters after the '%', so a final "%4" stays as written. "%41"
        // gives 4 * 16 + 1 = 65, 'A'; "%4G" stops at the G with 4, yet both characters are
        // consumed.
        if (url[i] != '%' || i + 2 >= url.size()) {
            decoded += url[i];
            continue;
        }
        int value = 0;
        for (std::size_t digit = i + 1; digit <= i + 2 && hexValue(url[digit]) >= 0; ++digit) {
            value = value * 16 + hexValue(url[digit]);
        }
        decoded += static_cast<char>(value);
        i += 2;
    }
    return decoded;
}
