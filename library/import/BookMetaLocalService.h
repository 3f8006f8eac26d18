#pragma once

#include "library/import/BookMetaService.h"

#include <QImage>
#include <QString>

class FileEntity;

// Binds the metadata reader to one shelf item: copies the book's metadata
// into the item and saves its cover as the item's thumbnail, at most 300×400,
// named after the item's library file name with the cover's own suffix.
class BookMetaLocalService {
public:
    static const QSize ThumbnailSize;

    // The item and the absolute path of its book file.
    BookMetaLocalService(FileEntity* entity, QString path);

    bool init();
    void clear();
    int loadBookInfo();
    // The cover picture, scaled to the thumbnail size; null when none.
    QImage loadCover(const QString& coverPath);
    // The thumbnail's library-relative path: the thumbnail folder, a
    // separator, the stem of the item's book file name and the suffix of the
    // cover entry's own name (jpg, jpeg, png, gif or bmp when a writer exists
    // for it, else png).
    QString makeCoverLocalPath(const QString& coverPath);
    // Saves the thumbnail and sets the item's coverPath: unchanged without a
    // cover, empty when it cannot be decoded or written.
    void loadAndSaveCover();

private:
    FileEntity* entity;
    BookMetaService service;
};
