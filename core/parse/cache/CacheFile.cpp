/*
 * Keeps one cache file as a checked header followed by a body. A write builds the whole file in
 * memory, puts it beside the target and renames it into place, so a reader opens either the
 * earlier file or the finished one. A read hands out the body only after size, magic, version and
 * checksum agree.
 */
#include "core/parse/cache/CacheFile.h"

#include "core/foundation/io/FileUtil.h"
#include "core/parse/cache/CacheReader.h"
#include "core/parse/cache/CacheWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace {

// Magic, format version, checksum of the rest.
constexpr std::size_t HeaderSize = 12;

} // namespace

CacheFile::CacheFile(std::string path, const char* magic, std::uint32_t version, std::uint64_t maxSize)
    : path(std::move(path)), magic(magic), version(version), maxSize(maxSize)
{
}

bool CacheFile::read(std::string& body) const
{
    const int in = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    std::string bytes;
    struct stat info;
    // The size is bounded before memory is reserved for it. Exactly 12 bytes passes and gives an
    // empty body.
    if (::fstat(in, &info) == 0 && S_ISREG(info.st_mode) && static_cast<std::uint64_t>(info.st_size) >= HeaderSize &&
        static_cast<std::uint64_t>(info.st_size) <= maxSize) {
        bytes.resize(static_cast<std::size_t>(info.st_size));
        if (FileUtil::readAll(in, &bytes[0], bytes.size()) != bytes.size()) {
            // A short read empties the buffer, so the size test below refuses it.
            bytes.clear();
        }
    }
    ::close(in);
    if (bytes.size() < HeaderSize || std::memcmp(bytes.data(), magic, 4) != 0 ||
        CacheReader::u32At(bytes.data() + 4) != version ||
        CacheReader::u32At(bytes.data() + 8) != CacheWriter::checksum(bytes.data() + HeaderSize, bytes.size() - HeaderSize)) {
        return false;
    }
    body.assign(bytes, HeaderSize, std::string::npos);
    return true;
}

bool CacheFile::write(const std::string& body) const
{
    CacheWriter file;
    file.bytes.assign(magic, 4);
    file.u32(version);
    file.u32(CacheWriter::checksum(body.data(), body.size()));
    file.bytes += body;

    const std::string temporary = path + ".tmp";
    const int out = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    const bool written = out >= 0 && FileUtil::writeAll(out, file.bytes.data(), file.bytes.size());
    // The descriptor is closed even after a failed write, and a failing close counts as well,
    // since some file systems report write errors only there.
    const bool closed = out >= 0 && ::close(out) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        // The earlier file goes too, so a later read cannot return the body this call was meant to
        // replace.
        remove();
        return false;
    }
    return true;
}

void CacheFile::remove() const
{
    std::remove(path.c_str());
}
