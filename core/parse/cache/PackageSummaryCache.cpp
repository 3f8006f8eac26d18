#include "core/parse/cache/PackageSummaryCache.h"

#include "core/foundation/io/FileUtil.h"
#include "core/parse/cache/CacheReader.h"
#include "core/parse/cache/CacheWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

const char Magic[4] = {'L', 'M', 'P', 'K'};
// 2: the book's language follows the problem text.
constexpr std::uint32_t FormatVersion = 2;
// Magic, format version, checksum of the rest.
constexpr std::size_t HeaderSize = 12;
const char* const Extension = ".package";
// Far beyond the package of any real book.
constexpr std::uint64_t MaxFileSize = 16ULL * 1024 * 1024;

// The book file the summary was made from.
CacheWriter bookKey(const std::string& bookPath)
{
    CacheWriter key;
    key.text(bookPath);
    if (!key.stamp(bookPath)) {
        key.bytes.clear();
    }
    return key;
}

bool readTexts(CacheReader& in, std::vector<std::string>& texts)
{
    std::uint32_t count = 0;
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
    const CacheWriter key = bookKey(bookPath);
    if (key.bytes.empty()) {
        return false;
    }
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    std::string bytes;
    struct stat info;
    if (::fstat(in, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) >= HeaderSize &&
        static_cast<std::uint64_t>(info.st_size) <= MaxFileSize) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        if (FileUtil::readAll(in, &bytes[0], bytes.size()) != bytes.size()) {
            bytes.clear();
        }
    }
    ::close(in);
    if (bytes.size() < HeaderSize || std::memcmp(bytes.data(), Magic, sizeof Magic) != 0 ||
        CacheReader::u32At(bytes.data() + 4) != FormatVersion ||
        CacheReader::u32At(bytes.data() + 8) != CacheWriter::checksum(bytes.data() + HeaderSize, bytes.size() - HeaderSize)) {
        return false;
    }
    const char* body = bytes.data() + HeaderSize;
    const std::size_t bodySize = bytes.size() - HeaderSize;
    if (bodySize < key.bytes.size() || std::memcmp(body, key.bytes.data(), key.bytes.size()) != 0) {
        return false;
    }
    CacheReader reader(body + key.bytes.size(), bodySize - key.bytes.size());
    PackageSummary read;
    std::uint32_t sizes = 0;
    if (!reader.text(read.packagePath) || !reader.text(read.ncxHref) || !reader.text(read.readProblem) || !reader.text(read.language) ||
        !readTexts(reader, read.htmlFileNames) || !readTexts(reader, read.styleSheetPaths) ||
        !reader.count(sizes, 8) || sizes != read.htmlFileNames.size()) {
        return false;
    }
    read.blockSizes.resize(sizes);
    for (std::uint64_t& size : read.blockSizes) {
        long long value = 0;
        if (!reader.i64(value) || value < 0) {
            return false;
        }
        size = static_cast<std::uint64_t>(value);
    }
    if (!reader.atEnd() || read.htmlFileNames.empty()) {
        return false;
    }
    summary = std::move(read);
    return true;
}

bool PackageSummaryCache::save(const std::string& bookPath, const PackageSummary& summary) const
{
    CacheWriter body = bookKey(bookPath);
    if (body.bytes.empty() || summary.blockSizes.size() != summary.htmlFileNames.size()) {
        std::remove(path.c_str());
        return false;
    }
    body.text(summary.packagePath);
    body.text(summary.ncxHref);
    body.text(summary.readProblem);
    body.text(summary.language);
    writeTexts(body, summary.htmlFileNames);
    writeTexts(body, summary.styleSheetPaths);
    body.count(summary.blockSizes.size());
    for (std::uint64_t size : summary.blockSizes) {
        body.i64(static_cast<long long>(size));
    }
    CacheWriter file;
    file.bytes.assign(Magic, sizeof Magic);
    file.u32(FormatVersion);
    file.u32(CacheWriter::checksum(body.bytes.data(), body.bytes.size()));
    file.bytes += body.bytes;

    const std::string temporary = path + ".tmp";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool written = out >= 0 && FileUtil::writeAll(out, file.bytes.data(), file.bytes.size());
    const bool closed = out >= 0 && ::close(out) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::remove(path.c_str());
        return false;
    }
    return true;
}
