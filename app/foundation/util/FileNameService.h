#pragma once

#include <QString>

// Parts of a path. Library book files are named by the MD5 of their content
// followed by their extension (md5FileName).
class FileNameService {
public:
    // The text after the last "." of the file name (the part after the last
    // separator); empty when the file name holds no ".". A dot in a folder name
    // does not count, so no separator ever reaches an extension.
    QString getFileExtendName(const QString& path);
    // The text after the last "/"; empty when the path holds no "/".
    QString getFileName(const QString& path);
    // The name before its last "."; the whole name when it holds no ".".
    QString getFileNameNoExtendFromNoDir(const QString& name);
    // getFileName(path) before its last "."; "/x/.hidden" gives "".
    QString getFileNameNoExtend(const QString& path);
    // md5, "." and the extension of path, as a bare file name: never a
    // separator or "..", whatever the two texts hold. Computes no digest.
    QString md5FileName(const QString& md5, const QString& path);
};
