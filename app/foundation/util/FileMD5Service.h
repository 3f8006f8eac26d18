#pragma once

#include <QString>

// The MD5 of a file's content.
class FileMD5Service {
public:
    // 32 lower-case hexadecimal digits; empty when the file does not exist or
    // cannot be read. Reads the whole file: call it off the UI thread.
    QString md5file(const QString& path);
};
