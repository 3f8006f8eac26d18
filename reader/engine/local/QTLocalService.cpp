/*
 * Answers size questions for the engine: an image's pixel size, from the JPEG header of an archive
 * entry, and a text's width in the configured font. The font name comes from the read service's
 * config where there is a read service, else from the settings passed in.
 */
#include "reader/engine/local/QTLocalService.h"

#include "core/foundation/model/Book.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/local/JpegSize.h"
#include "reader/engine/local/TextMeasure.h"
#include "reader/engine/parse/QTBookZipFileService.h"

#include <QDebug>

QTLocalService::QTLocalService(AbstractReadService* readService) : readService(readService) {}

QTLocalService::QTLocalService(ConfigCoreService* settings) : settings(settings) {}

ReaderImageSizeHY* QTLocalService::getImageSize(Book* book, const std::string& archive, const std::string& entry)
{
    QTBookZipFileService zip(book != nullptr ? book->path : archive);
    std::size_t size = 0;
    std::unique_ptr<char[]> bytes = zip.getData(&size, archive, entry);
    // The caller owns the returned object, which is 0 x 0 when the entry is no readable JPEG.
    return new ReaderImageSizeHY(JpegSize::read(reinterpret_cast<const unsigned char*>(bytes.get()), size));
}

int QTLocalService::measureText(int fontSize, const std::string& text)
{
    // A size of zero or less is only logged; measuring goes on with it.
    if (fontSize <= 0) {
        qDebug().noquote() << QStringLiteral("QTLocalService::measureText fontSize : %1").arg(fontSize);
    }
    ConfigCoreService* source = readService != nullptr ? readService->getConfigCoreService() : settings;
    const QString family = source != nullptr ? source->getFontName() : QString();
    return TextMeasure::width(family, fontSize, text);
}

int QTLocalService::getTextSizeByType(TextType) { return 20; }
