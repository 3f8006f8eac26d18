#pragma once

#include "tests/e2e/ScreenShots.h"

#include <QList>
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
// driven through its widgets like a user would. The first run signs up and
// signs in, imports two books, reads in both, marks the TXT book, syncs and
// quits while an upload runs;
// the second finds it all again. Each check that fails is printed; the run's
// result is the number of failures (0: all held).
class EndToEndRun {
public:
    struct Options {
        int phase = 1;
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
    bool signInAgain();
    bool importBooks();
    // Opens the item's reading window from its tile; null when it did not open.
    ReaderWidget* openBook(int bookId);
    bool closeBook(int bookId);
    bool markTheTxt(ReaderWidget* reader);
    static long long shownStart(ReaderWidget* reader);
    static QList<QRect> wordBoxes(ReaderWidget* reader, int lineIndex);
    Stress* selectWords(ReaderWidget* reader, int lineIndex);
    bool syncByTheTitleBar();
    bool startUpload();

    bool check(bool condition, const QString& what);
    bool shot(QWidget* window, const QString& name);
    QString smsCode(const QString& phone);
    // The text of the words of the page shown in the reader.
    static QString shownText(ReaderWidget* reader);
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
    long long txtPosition = 0;
    // Where the TXT's shown page starts when its window closes.
    long long txtPage = -1;
    long long highlightNumber = 0;
    long long noteNumber = 0;
};
