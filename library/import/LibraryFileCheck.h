#pragma once

#include <QString>

// Whether a file in the library folder holds what its name promises, before
// it is adopted or renamed into place: a TXT book is UTF-8 (its name is the
// MD5 of the file before conversion), a new mind map is a ".mindz" archive
// with its entry, and every other file's MD5 equals its name.
class LibraryFileCheck {
public:
    static bool isValid(const QString& path);
    // The MD5 a library file name promises (its stem when that is 32 lower-case
    // hex digits); empty for a TXT book, whose content changes on the way in,
    // and for names of other forms.
    static QString promisedMd5(const QString& fileName);
};
