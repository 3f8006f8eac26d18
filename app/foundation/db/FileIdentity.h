#pragma once

#include <QString>

#include <sys/types.h>

// Which file a path names: a file removed or replaced since has another
// identity (or none). The birth time tells a new file from a removed one whose
// inode number it was given, where the file system keeps it.
struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
    qint64 bornSeconds = 0;
    quint32 bornNanoseconds = 0;

    bool operator==(const FileIdentity& other) const;

    // False when there is no such file.
    static bool of(const QString& file, FileIdentity* identity);
};
