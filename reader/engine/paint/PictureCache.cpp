/*
 * Serves pictures from a list searched front to back: a hit moves to the front, a miss is loaded,
 * scaled, greyed and put there, then entries leave from the back while their summed cost exceeds
 * the budget.
 */
#include "reader/engine/paint/PictureCache.h"

#include "app/foundation/pixmap/PixmapService.h"

PictureCache::PictureCache(std::size_t budgetBytes) : budget(budgetBytes) {}

std::size_t PictureCache::cost(const QPixmap& picture)
{
    constexpr std::size_t PerEntry = 256;
    // A 1000 by 1000 picture costs 4,000,256 bytes, so twelve fit the default budget; a null one
    // costs just 256.
    return PerEntry + static_cast<std::size_t>(picture.width()) * static_cast<std::size_t>(picture.height()) * 4;
}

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
    used += cost(picture);
    // The picture just made always stays, however large.
    while (used > budget && entries.size() > 1) {
        // Subtracted before the entry is destroyed, and equal to what was added for it.
        used -= cost(entries.back().picture);
        entries.pop_back();
    }
    return picture;
}

bool PictureCache::holds(const QString& name) const
{
    // Leaves the order alone, so asking does not delay an entry's eviction.
    for (const Entry& entry : entries) {
        if (entry.name == name) {
            return true;
        }
    }
    return false;
}
