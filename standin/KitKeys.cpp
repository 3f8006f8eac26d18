/*
 * Loads the storage key pair and bucket name from a text file, and makes that file with random
 * values when it cannot be opened. After making it, loadOrCreate reads the file back instead of
 * using its own values, so two processes starting together end up with the same keys.
 */
#include "standin/KitKeys.h"

#include "standin/Crypto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace standin {

namespace {

// 40 characters of the kit's key alphabet, drawn from the CSPRNG.
std::string randomKey() {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string key;
    // The minus 1 keeps the terminating zero of the literal out of the draw.
    for (int i = 0; i < 40; ++i) key += alphabet[crypto::randomBelow(sizeof alphabet - 1)];
    return key;
}

// False means the file could not be opened. A file that opens but lacks a line gives true with an
// empty field, which loadOrCreate refuses rather than replacing existing keys.
bool read(const std::string& path, KitKeys* keys) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        // The first equals sign splits the line, so a value may contain more of them.
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (name == "CloudAccessKey") keys->accessKey = value;
        if (name == "CloudSecretKey") keys->secretKey = value;
        if (name == "CloudBucket") keys->bucket = value;
    }
    return true;
}

// Written to a new file that only the owner may read, then renamed into place:
// two programs starting at once keep whichever came first.
void create(const std::string& path, const KitKeys& keys) {
    const std::string text = "CloudAccessKey=" + keys.accessKey + "\nCloudSecretKey=" + keys.secretKey
                             + "\nCloudBucket=" + keys.bucket + "\n";
    const std::string temporary = path + ".new-" + crypto::randomHex(8);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) throw std::runtime_error("cannot write " + temporary + ": " + std::strerror(errno));
    // Synced before the link, so the final name does not appear ahead of its contents.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    ::close(fd);
    // link fails with EEXIST when the path is taken, where rename would replace the other
    // process's keys.
    if (!written || ::link(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, since unlink may change errno.
        const int error = errno;
        ::unlink(temporary.c_str());
        if (error != EEXIST) throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
        return;
    }
    ::unlink(temporary.c_str());
}

}  // namespace

KitKeys KitKeys::loadOrCreate(const std::string& path) {
    KitKeys keys;
    if (!read(path, &keys)) {
        KitKeys made{randomKey(), randomKey(), "lumenary-" + crypto::randomHex(4)};
        create(path, made);
        if (!read(path, &keys)) throw std::runtime_error("cannot read " + path);
    }
    // A file someone made readable to others is narrowed again.
    ::chmod(path.c_str(), 0600);
    if (keys.accessKey.empty() || keys.secretKey.empty() || keys.bucket.empty())
        throw std::runtime_error(path + " lacks CloudAccessKey, CloudSecretKey or CloudBucket");
    return keys;
}

}  // namespace standin
