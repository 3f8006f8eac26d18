#pragma once

#include "reader/window/fonts/UserFontFiles.h"

// The reading window's source of the user's own fonts: the font items of the
// user's shelf, read from the book table. Each item's book path is replaced by
// its place inside the library folder (relative to it), from the library path
// guard; an item whose stored name is not a library file is left out.
class ShelfFontFiles : public UserFontFiles {
public:
    QList<FileEntity*> loadUserFonts(const QString& userId) override;
    QString libraryFolder() const override;
};
