#pragma once

#include <QObject>
#include <QRunnable>

struct Book;
class ConfigCoreService;

// Loads a book's reading settings off the UI thread before its reading
// window opens; the UI thread leaves the settings object alone until
// bookConfigLoadFinish. Owns neither; the pool may delete it after run().
class BookConfigLoadService : public QObject, public QRunnable {
    Q_OBJECT
public:
    BookConfigLoadService(Book* book, ConfigCoreService* config);

    void run() override;

signals:
    void bookConfigLoadFinish(Book* book, ConfigCoreService* config);

private:
    Book* book;
    ConfigCoreService* config;
};
