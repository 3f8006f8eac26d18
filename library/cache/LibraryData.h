#pragma once

#include <QList>

class BookTask;
class Category;
class FileEntity;
class QThread;

// One user's categories, items and book tasks read from the tables, detached
// from the caches: any thread may fill it, and the UI thread hands it to
// DataService::install. It owns what it still holds.
class LibraryData {
public:
    LibraryData() = default;
    ~LibraryData();
    LibraryData(const LibraryData&) = delete;
    LibraryData& operator=(const LibraryData&) = delete;

    // Gives every object to the thread (call it on the thread that made them).
    void moveToThread(QThread* thread);

    // In table order.
    QList<Category*> categories;
    // Newest times first.
    QList<FileEntity*> books;
    QList<BookTask*> tasks;
};
