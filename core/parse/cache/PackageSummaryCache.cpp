/*
 * Stores a package summary behind the key of the book file it came from. load() computes the key
 * afresh and compares it with the start of the stored body, so a changed book no longer matches;
 * it then decodes the fields and checks them against each other. save() writes the same fields in
 * the same order, so a change to one side needs the other side changed and a new FormatVersion.
 */
#include "core/parse/cache/PackageSummaryCache.h"

#include "core/parse/cache/CacheFile.h"
#include "core/parse/cache/CacheReader.h"
#include "core/parse/cache/CacheWriter.h"

#include <cstring>

namespace {

const char Magic[4] = {'L', 'M', 'P', 'K'};
// 2: the book's language follows the problem text. 3: the navigation
// document follows the NCX, which may come from the manifest alone.
constexpr std::uint32_t FormatVersion = 3;
const char* const Extension = ".package";
// Far beyond the package of any real book.
constexpr std::uint64_t MaxFileSize = 16ULL * 1024 * 1024;

bool readTexts(CacheReader& in, std::vector<std::string>& texts)
{
    std::uint32_t count = 0;
    // Even an empty text takes the 4 bytes of its length, so this bounds the resize below by the
    // bytes really present.
    if (!in.count(count, 4)) {
        return false;
    }
    texts.resize(count);
    for (std::string& text : texts) {
        if (!in.text(text)) {
            return false;
        }
    }
    return true;
}

void writeTexts(CacheWriter& out, const std::vector<std::string>& texts)
{
    out.count(texts.size());
    for (const std::string& text : texts) {
        out.text(text);
    }
}

} // namespace

PackageSummaryCache::PackageSummaryCache(const std::string& cacheFilePath) : path(cacheFilePath + Extension) {}

bool PackageSummaryCache::load(const std::string& bookPath, PackageSummary& summary) const
{
    // The book file the summary was made from.
    const CacheWriter key = CacheWriter::fileKey(bookPath);
    if (key.bytes.empty()) {
        return false;
    }
    std::string bytes;
    if (!CacheFile(path, Magic, FormatVersion, MaxFileSize).read(bytes)) {
        return false;
    }
    const char* body = bytes.data();
    const std::size_t bodySize = bytes.size();
    // The length test must come first, as memcmp reads the full key length from the body.
    if (bodySize < key.bytes.size() || std::memcmp(body, key.bytes.data(), key.bytes.size()) != 0) {
        return false;
    }
    CacheReader reader(body + key.bytes.size(), bodySize - key.bytes.size());
    PackageSummary read;
    std::uint32_t sizes = 0;
    // The last test ties the two lists together: three content files need exactly three sizes.
    if (!reader.text(read.packagePath) || !reader.text(read.ncxHref) || !reader.text(read.navHref) ||
        !reader.text(read.readProblem) || !reader.text(read.language) ||
        !readTexts(reader, read.htmlFileNames) || !readTexts(reader, read.styleSheetPaths) ||
        !reader.count(sizes, 8) || sizes != read.htmlFileNames.size()) {
        return false;
    }
    read.blockSizes.resize(sizes);
    for (std::uint64_t& size : read.blockSizes) {
        long long value = 0;
        // Sizes are stored as signed numbers, so a negative one cannot be a size.
        if (!reader.i64(value) || value < 0) {
            return false;
        }
        size = static_cast<std::uint64_t>(value);
    }
    // Left-over bytes mean the layout was not the expected one, and a summary without content
    // files is refused too.
    if (!reader.atEnd() || read.htmlFileNames.empty()) {
        return false;
    }
    // The caller's summary is touched only here, so a failed load leaves it as it was.
    summary = std::move(read);
    return true;
}

bool PackageSummaryCache::save(const std::string& bookPath, const PackageSummary& summary) const
{
    CacheWriter body = CacheWriter::fileKey(bookPath);
    const CacheFile file(path, Magic, FormatVersion, MaxFileSize);
    // Without a key, or with lists of different lengths, load() could not accept the result, so
    // nothing is written and the earlier file is dropped.
    if (body.bytes.empty() || summary.blockSizes.size() != summary.htmlFileNames.size()) {
        file.remove();
        return false;
    }
    body.text(summary.packagePath);
    body.text(summary.ncxHref);
    body.text(summary.navHref);
    body.text(summary.readProblem);
    body.text(summary.language);
    writeTexts(body, summary.htmlFileNames);
    writeTexts(body, summary.styleSheetPaths);
    body.count(summary.blockSizes.size());
    for (std::uint64_t size : summary.blockSizes) {
        body.i64(static_cast<long long>(size));
    }
    return file.write(body.bytes);
}
