#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <memory>
#include <string>

struct Book;
class FileEntity;
class QTBookMetaDataService;

// The reading core's metadata reader for one book file, on the Qt side. The
// file is read as an EPUB whatever its name. Any thread: pictures are QImage.
class BookMetaService : public QObject {
public:
    // Covers are refused undecoded above this many pixels.
    static constexpr qint64 MaxCoverPixels = 50LL * 1000 * 1000;

    explicit BookMetaService(QString path);
    ~BookMetaService() override;

    bool init();
    void clear();
    // 0: title, author and publisher the book gives are in the entity (values
    // it does not give leave the entity's); otherwise the core's code.
    int getBookInfo(FileEntity* entity);
    // The cover's path inside the book ("archive", delimiter, "entry"); empty
    // when the book names none.
    QString getBookCoverPath();
    // The entry's bytes; empty when it cannot be read.
    QByteArray getData(const std::string& archive, const std::string& entry);
    // The entry decoded as a picture scaled to fit `bound` (keeping its
    // proportions); null when it cannot be decoded or is too large. The size
    // is read from the header before anything is decoded.
    QImage getImage(const std::string& archive, const std::string& entry, const QSize& bound);

private:
    std::unique_ptr<Book> book;
    std::unique_ptr<QTBookMetaDataService> service;
};
