#pragma once

#include "tests/e2e/ScreenShots.h"

#include <QList>
#include <QStringList>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class FileShelfUIService;
class LumenaryMainUIService;
class MainWindow;
class QApplication;
class QDialog;
class ReaderWidget;
class RecordingPresenter;
class Stress;

// One run of the application in this process, started as main starts it and
// driven through its widgets like a user would: mouse clicks, key presses and
// a drop on the main window. The first run is device 1: it signs up, imports
// two books, reads the EPUB, tries to switch account while its window is open
// (refused), closes it, switches account and signs in again, reads and marks
// the TXT book, uploads its marks from the reading window, syncs, and uploads
// both books from their tiles. The second run is device 2 (a fresh HOME
// against the same stand-in): it signs in, downloads both books by opening
// them, and finds the TXT at device 1's position with its marks and note. A
// message box that the run does not expect fails it. Each check that fails is
// printed; the run's result is the number of failures (0: all held).
class EndToEndRun {
public:
    struct Options {
        int phase = 1;
        // What the run command hands the application: the stand-in's root
        // address.
        QStringList arguments;
        QString server;     // the stand-in's root address
        QString stateFile;  // what the first run leaves for the second
        QString shots;      // the screenshot folder
        QString corpus;     // the folder of the real books
    };

    static int run(QApplication& app, const Options& options);

private:
    explicit EndToEndRun(const Options& options);
    ~EndToEndRun();

    void drive();
    bool firstRun();
    bool secondRun();

    bool signUp();
    bool signIn();
    // Through the user block's pop-up; false when the road to it fails.
    bool switchAccount();
    bool importBooks();
    // Opens the item's reading window from its tile; null when it did not open.
    ReaderWidget* openBook(int bookId);
    bool closeBook(int bookId);
    // Turns to the next page by a tap on the page's right edge.
    bool turnPage(ReaderWidget* reader);
    bool markTheTxt(ReaderWidget* reader);
    bool uploadMarks(ReaderWidget* reader);
    static long long shownStart(ReaderWidget* reader);
    static QList<QRect> wordBoxes(ReaderWidget* reader, int lineIndex);
    Stress* selectWords(ReaderWidget* reader, int lineIndex);
    void tapTheReadingArea(ReaderWidget* reader);
    bool syncByTheTitleBar();
    bool uploadFromTheTile(int bookId);
    bool downloadByOpening(int bookId);
    // Every box shown must be one the run expects.
    void checkMessageBoxes(const QStringList& expected);

    bool check(bool condition, const QString& what);
    bool shot(QWidget* window, const QString& name);
    QString smsCode(const QString& phone);
    // The text of the words of the page shown in the reader (in a spread its
    // left page, or its right one).
    static QString shownText(ReaderWidget* reader, bool rightPage = false);
    static int bookIdOfType(int type);

    Options options;
    ScreenShots shots;
    std::unique_ptr<RecordingPresenter> presenter;
    MainWindow* window = nullptr;
    LumenaryMainUIService* hub = nullptr;
    FileShelfUIService* shelf = nullptr;
    int failures = 0;

    int epubId = -1;
    int txtId = -1;
    // Where the TXT's shown page starts when its window closes.
    long long txtPage = -1;
    long long highlightNumber = 0;
    long long noteNumber = 0;
};
