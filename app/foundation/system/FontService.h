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

    // Registers the installed family's regular face again, read from one
    // mapping of its file that stays for the process (of a collection file,
    // that face alone: the other faces are not registered again). The toolkit
    // opens a face per thread that uses the font; from the system file each
    // is a mapping of its own, whose touched pages count once per mapping, so
    // a large face measured on several threads counts several times. Faces
    // made after this call read the shared mapping. False when the family is
    // not installed (a substitute is not registered) or its file cannot be
    // read; a family is registered once however often it is asked for.
    // Needs the application object; callable from any thread.
    static bool shareInstalledFamily(const QString& family);
    // True once shareInstalledFamily has registered the family: it is
    // installed. Asks nothing of fontconfig. Callable from any thread.
    static bool sharesFamily(const QString& family);
    // Gives back the pages of the shared families' mappings that the process
    // has read: the registration, the warm-up's drawing of common Chinese
    // characters and any drawing since leave megabytes of a large face's file
    // resident (each read maps the pages around it too), though the toolkit
    // keeps the glyphs it has drawn. They are the file's own, unchanged, and
    // the next glyph read from them comes from the system's cache of the file
    // again. Callable from any thread.
    static void handBackSharedFaces();

private:
    // The first family of a registered font; empty for a refused one (id < 0).
    static QString registered(int id);
};
