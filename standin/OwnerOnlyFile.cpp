/*
 * Creates the file if it is missing and forces owner-only mode on it, keeping any content it has.
 */
#include "standin/OwnerOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace standin {

void OwnerOnlyFile::prepare(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0 || ::fchmod(fd, 0600) != 0) {
        // Saved first, because close() may overwrite errno.
        const int error = errno;
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot make " + path + " private: " + std::strerror(error));
    }
    ::close(fd);
}

}  // namespace standin
