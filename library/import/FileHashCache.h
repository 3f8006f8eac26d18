#pragma once

#include <QString>

// MD5 digests of files, remembered by (path, size, modification time) so that
// the duplicate check, the import and the guest shelf hash a file once while
// it stays unchanged. Any thread; hashing reads the whole file, so never call
// it on the UI thread.
class FileHashCache {
public:
    // 32 lower-case hex digits; empty when the file cannot be read.
    static QString md5(const QString& path);
};
