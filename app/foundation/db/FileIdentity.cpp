/*
 * Asks the kernel through statx for a path's device, inode and birth time, so that two answers
 * taken at different moments show whether the path still names the same file.
 */
#include "app/foundation/db/FileIdentity.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

bool FileIdentity::operator==(const FileIdentity& other) const {
    return device == other.device && inode == other.inode && bornSeconds == other.bornSeconds
           && bornNanoseconds == other.bornNanoseconds;
}

bool FileIdentity::of(const QString& file, FileIdentity* identity) {
    struct statx status {};
    if (::statx(AT_FDCWD, QFile::encodeName(file).constData(), 0, STATX_INO | STATX_BTIME, &status) != 0)
        return false;
    *identity = {makedev(status.stx_dev_major, status.stx_dev_minor), status.stx_ino, 0, 0};
    // Where the file system reports no birth time both fields stay 0, so equality then rests on
    // device and inode alone.
    if (status.stx_mask & STATX_BTIME) {
        identity->bornSeconds = status.stx_btime.tv_sec;
        identity->bornNanoseconds = status.stx_btime.tv_nsec;
    }
    return true;
}
