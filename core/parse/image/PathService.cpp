#include "core/parse/image/PathService.h"

#include "core/foundation/io/FSManager.h"

#include <algorithm>
#include <string_view>

namespace {

// Appends the segments of path to resolved, which holds its root (the first
// rootLength bytes) and the segments so far joined by separator, folding "."
// and "..". A ".." with nothing left to climb is dropped, so the result never
// leaves its root. Works in place: a package's thousands of references and a
// chapter's links each resolve with no allocation but their result's.
void addSegments(std::string_view path, char separator, std::size_t rootLength, std::string& resolved)
{
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(separator, start);
        if (end == std::string_view::npos) {
            end = path.size();
        }
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "..") {
            const std::size_t last = resolved.rfind(separator);
            resolved.resize(last == std::string::npos || last < rootLength ? rootLength : last);
        } else if (!segment.empty() && segment != ".") {
            if (resolved.size() > rootLength) {
                resolved += separator;
            }
            resolved.append(segment);
        }
        start = end + 1;
    }
}

} // namespace

std::string PathService::replaceDirDotAndConcat(const std::string& base, const std::string& relative)
{
    std::string resolved;
    resolveInto(base, relative, resolved);
    return resolved;
}

bool PathService::resolveInto(std::string_view base, std::string_view relative, std::string& resolved)
{
    resolved.clear();
    const FSManager* manager = FSManager::Instance();
    const std::string delimiter = manager->fileNameDelimiter();
    const std::string dirDelimiter = manager->dirDelimiter();
    const char separator = dirDelimiter.empty() ? '/' : dirDelimiter[0];

    if (relative.empty() || relative[0] == separator) {
        return false;
    }
    // One search per refused character (the delimiter is a character or
    // two): a package's thousands of references made the set searches, which
    // try every refused character at each position, a tenth of its reading.
    if (relative.find('\\') != std::string_view::npos || relative.find('\0') != std::string_view::npos ||
        std::any_of(delimiter.begin(), delimiter.end(),
                    [relative](char refused) { return relative.find(refused) != std::string_view::npos; })) {
        return false;
    }

    // The root is what ".." cannot remove: the archive path with its delimiter,
    // or the leading separator of an absolute plain path.
    std::size_t rootLength = 0;
    for (const char refused : delimiter) {
        const std::size_t archiveDelimiter = base.rfind(refused);
        if (archiveDelimiter != std::string::npos) {
            rootLength = std::max(rootLength, archiveDelimiter + 1);
        }
    }
    if (rootLength < base.size() && base[rootLength] == separator) {
        ++rootLength;
    }
    const std::string_view root = base.substr(0, rootLength);
    const std::string_view entryDir = base.substr(rootLength);

    const std::size_t lastSeparator = relative.rfind(separator);
    const bool namesBaseFromRoot =
        lastSeparator != std::string::npos && lastSeparator >= 1 && !entryDir.empty() &&
        entryDir == relative.substr(0, entryDir.back() == separator ? lastSeparator + 1 : lastSeparator);
    resolved.reserve(base.size() + relative.size());
    resolved.append(root);
    if (!namesBaseFromRoot) {
        addSegments(entryDir, separator, rootLength, resolved);
    }
    addSegments(relative, separator, rootLength, resolved);
    return true;
}
