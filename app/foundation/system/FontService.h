#pragma once

#include <QString>

// Turns a font file into a family name the toolkit can use.
class FontService {
public:
    // Registers the file's font with the application and returns its first
    // family name; empty when the file cannot be opened (with the debug message
    // "Open font file error") or holds no font the toolkit reads. Registering a
    // file again yields the same name.
    QString loadFontFamilyFromFiles(const QString& path);

private:
    // The first family of a registered font; empty for a refused one (id < 0).
    static QString registered(int id);
};
