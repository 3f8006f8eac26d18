#pragma once

#include <QObject>
#include <QRunnable>
#include <QString>

#include <string>

class ConfigCoreService;
class ReaderService;
struct Book;

// The parse of the book from a start position, for the first opening and for
// every re-layout, on the window's one-thread parse pool. A failed parse
// becomes a message for the user; a cancelled one says nothing. Whatever its
// result, the job tells when its parse has returned.
class ReaderParseThread : public QObject, public QRunnable {
    Q_OBJECT
public:
    ReaderParseThread(Book* book, bool firstOpen, long long startPosition, ConfigCoreService* config,
                      ReaderService* readerService);
    void run() override;

    // The user's text for a parse result; empty for success and cancel.
    static QString message(int code, const std::string& information);

signals:
    void showMessage(QString text);
    // On the pool's thread, once parseBook has returned (before the reading
    // service's parse-returned flag is set).
    void returned(bool firstOpen);

private:
    Book* book;
    bool firstOpen;
    long long startPosition;
    ConfigCoreService* config;
    ReaderService* readerService;
};
