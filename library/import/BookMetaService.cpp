/*
 * Drives the core's metadata reader and turns its standard strings and raw bytes into Qt types.
 * The reader works on the Book made in the constructor, and getBookInfo copies the values from
 * there into the shelf item.
 */
#include "library/import/BookMetaService.h"

#include "app/foundation/record/FileEntity.h"
#include "core/foundation/model/Book.h"
#include "reader/engine/parse/QTBookMetaDataService.h"

#include <QBuffer>
#include <QImageReader>

BookMetaService::BookMetaService(QString path) : book(std::make_unique<Book>()) {
    book->bookType = Book::EpubType;
    book->path = path.toStdString();
    // The reader holds a plain pointer to the Book. The header declares book before service, so
    // the reader is destroyed first; keep that order.
    service = std::make_unique<QTBookMetaDataService>(book.get());
}

// Defined here because the header only declares Book and the reader, and unique_ptr needs the
// complete types to delete them.
BookMetaService::~BookMetaService() = default;

bool BookMetaService::init() { return service->open(); }

void BookMetaService::clear() { service->close(); }

int BookMetaService::getBookInfo(FileEntity* entity) {
    const int code = service->getBookInfo();
    if (code != 0) return code;
    auto take = [](const std::string& value, QString* field) {
        // A title of blanks only is not empty here and trims to an empty bookName, which
        // FileAddService::importFile replaces with the file name.
        if (!value.empty()) *field = QString::fromStdString(value).trimmed();
    };
    take(book->title, &entity->bookName);
    take(book->author, &entity->author);
    take(book->publisher, &entity->publisher);
    return 0;
}

QString BookMetaService::getBookCoverPath() { return QString::fromStdString(service->getBookCoverPath()); }

QByteArray BookMetaService::getData(const std::string& archive, const std::string& entry) {
    std::size_t size = 0;
    const std::unique_ptr<char[]> data = service->getData(&size, archive, entry);
    if (!data) return QByteArray();
    return QByteArray(data.get(), static_cast<int>(size));
}

QImage BookMetaService::getImage(const std::string& archive, const std::string& entry, const QSize& bound) {
    QByteArray bytes = getData(archive, entry);
    if (bytes.isEmpty()) return QImage();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // Widened before multiplying, as 50000 × 50000 is 2,500,000,000 and overflows a 32-bit int. A
    // picture whose header gives no size is refused too.
    if (!size.isValid() || size.isEmpty() || qint64(size.width()) * size.height() > MaxCoverPixels) return QImage();
    // Pictures are only ever reduced: 600×1000 in a bound of 300×400 becomes 240×400, while
    // 200×300 stays as it is.
    if (size.width() > bound.width() || size.height() > bound.height())
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio));
    return reader.read();
}
