#pragma once

#include <QFont>
#include <QString>

#include <memory>

class QThreadPool;
class QWidget;

// The start-up calls that main makes before the main window exists, and the
// warm-up it starts once the window is shown.
class ReaderInitService {
public:
    // Limits the freed memory the allocator keeps (FreedMemory), then
    // installs the Qt logger and the Qt file system as the reading core's
    // hooks; every later use of the core relies on them.
    static void initReaderObject();
    // Builds the five reading themes once.
    static void initTheme();
    // Registers the installed faces every reading thread measures and draws
    // with (reading font, narrow marks, fallback) from one shared mapping each
    // (FontService::shareInstalledFamily), so their pages count once, not once
    // per thread. A thread that made a font of them before keeps the face it
    // opened from the file, a copy of its own: the start calls this before
    // the main window's fonts. Callable from any thread.
    static void shareFaces(const QString& fontFamily);
    // The text size a book opens at until the reader picks another.
    static constexpr int DefaultTextSize = 18;
    // Does, off the UI thread, the once-per-process work the first book would
    // otherwise pay as it opens: the shared faces (shareFaces, where the start
    // has not registered them), the reading font's matching and faces (with
    // the fallback face) read at the default text size, the widths of common
    // characters and the descent there, the picture formats' plugins and the
    // picture decoding threads. The fonts' part runs on the thread of the pool
    // takeParsePool hands the first reading window.
    static void warmUpFaces(const QString& fontFamily);
    // A pool of one thread for a reading window's parse. The first one taken
    // after warmUpFaces is the pool that warm-up measured on: its thread keeps
    // the faces it opened, with the hinting tables each face builds on its
    // first glyph (a scan of its whole character map, millions of
    // instructions per face), so the first book's parse, measuring its
    // headings' sizes, opens no face of its own. Any other is a new pool.
    static std::unique_ptr<QThreadPool> takeParsePool();
    // Waits until the warm-ups started so far (faces, pictures, tables) are done.
    static void waitForWarmUp();
    // Makes or checks the reading tables off the UI thread. A new profile's
    // creation holds the database file's lock through its commits, which wait
    // for the disk: started once the main window is shown, it keeps the start
    // that reads the same file from waiting for them. A book opened before it
    // is done waits for the creation in progress or makes them itself.
    static void warmUpTables();
    // Both, for a book opened right away.
    static void warmUp(const QString& fontFamily);
    // The reading window's title bar shows its search field's hint and its
    // right-hand labels in the reading face alone, at these sizes.
    static constexpr int SearchFieldPixels = 12;
    static constexpr int TitleLabelPixels = 14;
    static QFont titleFont(const QString& fontFamily, int pixels);
    // The catalog list's rows are drawn in the widgets' font at this size.
    static constexpr int CatalogPixels = 15;
    static QFont catalogFont();
    // Draws a few common characters in the reading font at the default text
    // size, the page number's digits and bold letters, and the common
    // characters in the catalog's face, on the calling thread, whose font and
    // glyph caches the first page and catalog then find filled; then makes
    // the title bar's faces there (titleFont, and the widgets' default
    // font a new text field first lays out in), so that the first window
    // matches none of them.
    static void warmUpDrawing(const QString& fontFamily);
    // The same on the UI thread once the window has handed its first frame
    // to the window system, a few characters per turn of its event loop (the
    // window's child timer), so a click waits for no more than one turn's.
    static void warmUpDrawingWhenIdle(const QString& fontFamily, QWidget* window);
    // Ends that drawing: a book being opened draws its own page's characters,
    // and the rest would only delay its page.
    static void stopWarmUpDrawing();
};
