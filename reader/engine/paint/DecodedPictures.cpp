/*
 * Queues decoded pictures in order of arrival under one mutex. A claim on a name ends with put or
 * release; take removes the entry and gives its bytes back to the budget.
 */
#include "reader/engine/paint/DecodedPictures.h"

#include <QMutexLocker>

DecodedPictures::DecodedPictures(std::size_t budgetBytes) : budget(budgetBytes) {}

std::size_t DecodedPictures::cost(const QImage& picture) { return static_cast<std::size_t>(picture.sizeInBytes()); }

void DecodedPictures::put(const QString& name, QImage picture)
{
    QMutexLocker locker(&mutex);
    // Claim and entry change under one lock, so claim() cannot find the name in neither place and
    // allow a second decode.
    claimed.erase(name);
    used += cost(picture);
    entries.push_back({name, std::move(picture)});
    // The newest picture stays even when it alone exceeds the budget, so a put is never lost at
    // once.
    while (used > budget && entries.size() > 1) {
        used -= cost(entries.front().picture);
        entries.pop_front();
    }
}

QImage DecodedPictures::take(const QString& name)
{
    QMutexLocker locker(&mutex);
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->name == name) {
            QImage picture = std::move(it->picture);
            // Measured on the moved-out picture, as the entry no longer holds it.
            used -= cost(picture);
            entries.erase(it);
            return picture;
        }
    }
    return QImage();
}

bool DecodedPictures::claim(const QString& name)
{
    QMutexLocker locker(&mutex);
    if (claimed.count(name) > 0) {
        return false;
    }
    for (const Entry& entry : entries) {
        if (entry.name == name) {
            return false;
        }
    }
    claimed.insert(name);
    return true;
}

void DecodedPictures::release(const QString& name)
{
    QMutexLocker locker(&mutex);
    claimed.erase(name);
}
