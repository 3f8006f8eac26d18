/*
 * Works through its list in order on one pool thread, with an archive service opened for this run
 * alone, and settles each name in the shared store.
 */
#include "reader/engine/paint/PicturePreloader.h"

#include "reader/engine/paint/DecodedPictures.h"
#include "reader/engine/parse/QTBookZipFileService.h"

#include <QImage>

PicturePreloader::PicturePreloader(std::string bookArchive, std::vector<Picture> pictures,
                                   std::shared_ptr<DecodedPictures> store)
    : bookArchive(std::move(bookArchive)), pictures(std::move(pictures)), store(std::move(store))
{
}

void PicturePreloader::run()
{
    // An archive service of its own: the painter's is used on its thread.
    QTBookZipFileService zip(bookArchive);
    for (const Picture& picture : pictures) {
        const std::unique_ptr<QImage> image(zip.getQImage(picture.archive, picture.entry));
        if (image->isNull()) {
            // Nothing is put for a null image, so the name is released instead and no claim stays
            // open after the loop.
            store->release(picture.name);
        } else {
            store->put(picture.name, std::move(*image));
        }
    }
}
