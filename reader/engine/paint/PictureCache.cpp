#include "reader/engine/paint/PictureCache.h"

#include "app/foundation/pixmap/PixmapService.h"

PictureCache::PictureCache(std::size_t capacity) : capacity(capacity == 0 ? 1 : capacity) {}

QPixmap PictureCache::get(const QString& name, QSize size, bool grey, const Loader& load)
{
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->name == name && it->size == size && it->grey == grey) {
            entries.splice(entries.begin(), entries, it);
            return entries.front().picture;
        }
    }
    QPixmap picture = load ? load() : QPixmap();
    if (!picture.isNull() && size.isValid() && picture.size() != size) {
        picture = PixmapService::makeScaledPixmap(picture, size);
    }
    if (!picture.isNull() && grey) {
        picture = PixmapService::toPixmapGray(picture);
    }
    entries.push_front({name, size, grey, picture});
    if (entries.size() > capacity) {
        entries.pop_back();
    }
    return picture;
}
