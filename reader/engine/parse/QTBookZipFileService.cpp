/*
 * Reads archive entries through the core's BookZipFileService and decodes them into Qt images. The
 * image getters all end in the load template, which fetches the bytes with getData and builds the
 * image class it is given. The overloads without an archive pass an empty path, which getData
 * replaces with this service's own.
 */
#include "reader/engine/parse/QTBookZipFileService.h"

#include "core/foundation/model/Book.h"
#include "core/parse/host/BookZipFileService.h"

#include <QImage>
#include <QPixmap>

#include <limits>

QTBookZipFileService::QTBookZipFileService(const Book* book) : QTBookZipFileService(book->path) {}

// archivePath is declared before zip, so it is already filled when zip is built from it; path has
// been moved from by then.
QTBookZipFileService::QTBookZipFileService(std::string path)
    : archivePath(std::move(path)), zip(std::make_unique<BookZipFileService>(archivePath))
{
}

QTBookZipFileService::~QTBookZipFileService() = default;

// size must not be null: it is zeroed before the read, so it holds 0 if the core fails without
// setting it.
std::unique_ptr<char[]> QTBookZipFileService::getData(std::size_t* size, const std::string& archive,
                                                      const std::string& entry)
{
    *size = 0;
    return zip->getData(size, archive.empty() ? archivePath : archive, entry);
}

namespace {

// A new image of the entry's bytes; a null image when they cannot be read.
template <typename Image>
Image* load(QTBookZipFileService* zip, const std::string& archive, const std::string& entry)
{
    auto image = new Image();
    std::size_t size = 0;
    std::unique_ptr<char[]> bytes = zip->getData(&size, archive, entry);
    // loadFromData takes an int length, so a larger entry is left undecoded and gives a null
    // image.
    if (bytes && size > 0 && size <= static_cast<std::size_t>(std::numeric_limits<int>::max())) {
        image->loadFromData(reinterpret_cast<const uchar*>(bytes.get()), static_cast<int>(size));
    }
    return image;
}

}  // namespace

QPixmap* QTBookZipFileService::getImage(const std::string& entry) { return getImage(std::string(), entry); }

QPixmap* QTBookZipFileService::getImage(const std::string& archive, const std::string& entry)
{
    return load<QPixmap>(this, archive, entry);
}

QImage* QTBookZipFileService::getQImage(const std::string& entry) { return getQImage(std::string(), entry); }

QImage* QTBookZipFileService::getQImage(const std::string& archive, const std::string& entry)
{
    return load<QImage>(this, archive, entry);
}
