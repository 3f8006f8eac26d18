#pragma once

#include <QString>

// Turns a stored item path (which a server reply may have written) into a
// file path that certainly lies in the library folder. Only the last path
// component is used, and only when it is a name the library itself gives:
// 32 lower-case hex digits (the content's MD5) or "<userId>_<ms>" (a new mind
// map), a dot and an accepted extension. The result is canonical and checked
// to be inside the canonical library folder, so neither "..", an absolute
// path nor a symbolic link leads out of it.
class LibraryPathGuard {
public:
    // The book file of a stored bookPath, in the book-file folder; empty when refused.
    static QString bookFilePath(const QString& storedPath);
    // The thumbnail of a stored coverPath, in the thumbnail folder; empty when refused.
    static QString coverFilePath(const QString& storedPath);
    // True when the file name is one that the library gives book files.
    static bool isBookFileName(const QString& name);

private:
    static QString resolve(const QString& relativeFolder, const QString& name);
};
