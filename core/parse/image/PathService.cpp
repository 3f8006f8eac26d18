#include "core/parse/image/PathService.h"

#include "core/foundation/io/FSManager.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

// Appends the segments of path to folders, folding "." and "..". A ".." with
// nothing left to climb is dropped, so the result never leaves its root.
void addSegments(std::string_view path, char separator, std::vector<std::string_view>& folders)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(separator, start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            if (!folders.empty()) {
                folders.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            folders.push_back(segment);
        }
        start = end + 1;
    }
}

} // namespace

std::string PathService::replaceDirDotAndConcat(const std::string& base, const std::string& relative)
{
    const FSManager* manager = FSManager::Instance();
    const std::string delimiter = manager->fileNameDelimiter();
    const std::string dirDelimiter = manager->dirDelimiter();
    const char separator = dirDelimiter.empty() ? '/' : dirDelimiter[0];

    if (relative.empty() || relative[0] == separator) {
        return std::string();
    }
    // One pass, a character compared with each refused one: a package's
    // thousands of references made the set searches a tenth of its reading.
    for (const char c : relative) {
        if (c == '\\' || c == '\0' ||
            std::any_of(delimiter.begin(), delimiter.end(), [c](char refused) { return c == refused; })) {
            return std::string();
        }
    }

    // The root is what ".." cannot remove: the archive path with its delimiter,
    // or the leading separator of an absolute plain path.
    std::size_t rootLength = 0;
    const std::size_t archiveDelimiter = base.find_last_of(delimiter);
    if (archiveDelimiter != std::string::npos) {
        rootLength = archiveDelimiter + 1;
    }
    if (rootLength < base.size() && base[rootLength] == separator) {
        ++rootLength;
    }
    const std::string_view root = std::string_view(base).substr(0, rootLength);
    const std::string_view entryDir = std::string_view(base).substr(rootLength);

    std::vector<std::string_view> folders;
    const std::size_t lastSeparator = relative.rfind(separator);
    const bool namesBaseFromRoot =
        lastSeparator != std::string::npos && lastSeparator >= 1 && !entryDir.empty() &&
        entryDir == std::string_view(relative).substr(0, entryDir.back() == separator ? lastSeparator + 1
                                                                                      : lastSeparator);
    if (!namesBaseFromRoot) {
        addSegments(entryDir, separator, folders);
    }
    addSegments(relative, separator, folders);

    std::string resolved;
    resolved.reserve(base.size() + relative.size());
    resolved.append(root);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        if (i > 0) {
            resolved += separator;
        }
        resolved.append(folders[i]);
    }
    return resolved;
}
