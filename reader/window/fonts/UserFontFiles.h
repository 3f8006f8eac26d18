#pragma once

#include <QList>
#include <QString>

class FileEntity;

// Where the reading window finds the user's own font files: the font items of
// the user's shelf. The library implements it; the window only reads.
class UserFontFiles {
public:
    virtual ~UserFontFiles() = default;
    // The user's font items, as new records the caller owns. Called on the
    // window's work pool.
    virtual QList<FileEntity*> loadUserFonts(const QString& userId) = 0;
    // The library folder the items' book paths are relative to.
    virtual QString libraryFolder() const = 0;
};
