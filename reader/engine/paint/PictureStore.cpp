/*
 * Keeps finished pictures in a map limited by bytes and runs the queue between the painting thread
 * and the decoders, under one mutex. A request goes from ask into queue and asked, through next
 * into inHand, and through put into entries, which clears it from asked, inHand and waited. ask
 * raises the decoder count when it returns true and next lowers it when it returns false, so a
 * started decoder must call next until that happens. The counters paint and wants are stamped on
 * entries, and eviction judges by those stamps.
 */
#include "reader/engine/paint/PictureStore.h"

#include <QMutexLocker>

#include <algorithm>
#include <tuple>
#include <vector>

// The name is compared first, so all sizes of one picture are neighbours in the map; findOtherSize
// depends on this.
bool PictureStore::Key::operator<(const Key& other) const
{
    return std::make_tuple(name, size.width(), size.height(), grey) <
           std::make_tuple(other.name, other.size.width(), other.size.height(), other.grey);
}

PictureStore::PictureStore(std::size_t budgetBytes, std::size_t spareBytes)
    : budget(budgetBytes), spareBudget(spareBytes)
{
}

std::size_t PictureStore::cost(const QImage& picture)
{
    // A little per entry, so that unreadable entries count too.
    constexpr std::size_t PerEntry = 256;
    // A 100 by 50 picture of 4 bytes a pixel costs 256 + 20000 = 20256; a null image costs 256.
    return PerEntry + static_cast<std::size_t>(picture.sizeInBytes());
}

void PictureStore::beginPaint()
{
    QMutexLocker locker(&mutex);
    // Every kept entry now bears an older stamp and loses its protection until find stamps it
    // again.
    ++paint;
}

void PictureStore::beginWants()
{
    QMutexLocker locker(&mutex);
    ++wants;
}

void PictureStore::endWants()
{
    QMutexLocker locker(&mutex);
    evictSpareLocked();
}

// Both stamps must be out of date. Entries start with paint 0 while the counter starts at 1, so a
// picture never drawn does not pass for one of the latest paint.
bool PictureStore::isSpareLocked(const Entry& entry) const { return entry.wanted != wants && entry.paint != paint; }

void PictureStore::forgetSpare()
{
    QMutexLocker locker(&mutex);
    // The spare pictures together cost no more than used, so asking for that many bytes drops them
    // all.
    dropOldestLocked([this](const Key&, const Entry& entry) { return isSpareLocked(entry); }, used);
}

void PictureStore::evictSpareLocked()
{
    const auto spare = [this](const Key&, const Entry& entry) { return isSpareLocked(entry); };
    std::size_t spareUsed = 0;
    for (const auto& kept : entries) {
        if (spare(kept.first, kept.second)) {
            spareUsed += cost(kept.second.picture);
        }
    }
    if (spareUsed > spareBudget) {
        // With 5 MiB spare and a budget of 4, at least 1 MiB must go; if the oldest picture takes
        // 3, that one alone goes and 2 remain.
        dropOldestLocked(spare, spareUsed - spareBudget);
    }
}

void PictureStore::dropOldestLocked(const std::function<bool(const Key&, const Entry&)>& droppable, std::size_t bytes)
{
    // Iterators can be gathered before erasing because a map's erase invalidates only the one
    // erased.
    std::vector<std::map<Key, Entry>::iterator> candidates;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (droppable(it->first, it->second)) {
            candidates.push_back(it);
        }
    }
    std::sort(candidates.begin(), candidates.end(),
              [](auto a, auto b) { return a->second.used < b->second.used; });
    std::size_t dropped = 0;
    for (auto it : candidates) {
        if (dropped >= bytes) {
            break;
        }
        const std::size_t size = cost(it->second.picture);
        dropped += size;
        used -= size;
        entries.erase(it);
    }
}

bool PictureStore::find(const Key& key, QImage* picture)
{
    QMutexLocker locker(&mutex);
    const auto found = entries.find(key);
    if (found == entries.end()) {
        return false;
    }
    found->second.used = ++clock;
    found->second.paint = paint;
    *picture = found->second.picture;
    return true;
}

QImage PictureStore::findOtherSize(const QString& name, bool grey)
{
    QMutexLocker locker(&mutex);
    // Entries of one name lie together, ordered by size.
    auto best = entries.end();
    // An invalid QSize is -1 by -1, so this key sorts no later than any entry of the name,
    // own-size ones included.
    for (auto it = entries.lower_bound(Key{name, QSize(-1, -1), false}); it != entries.end() && it->first.name == name;
         ++it) {
        if (it->first.grey == grey && !it->second.picture.isNull() &&
            (best == entries.end() || it->second.used > best->second.used)) {
            best = it;
        }
    }
    return best == entries.end() ? QImage() : best->second.picture;
}

bool PictureStore::ask(const Request& request, bool urgent, bool awaited)
{
    QMutexLocker locker(&mutex);
    const auto kept = entries.find(request.key);
    if (kept != entries.end()) {
        kept->second.wanted = wants;
        return false;
    }
    // insert reports true only the first time, so repaints during the decoding do not count the
    // picture again.
    if (awaited && waited.insert(request.key).second) {
        ++without;
    }
    const auto queued = asked.find(request.key);
    if (queued != asked.end()) {
        queued->second = wants;
        if (urgent) {
            // Asked for ahead and wanted now: it goes first.
            for (auto it = queue.begin(); it != queue.end(); ++it) {
                // Key defines only an order: two keys are equal when neither is less.
                if (!(it->key < request.key) && !(request.key < it->key)) {
                    Request moved = *it;
                    queue.erase(it);
                    queue.push_front(std::move(moved));
                    break;
                }
            }
        }
        // Queued behind pictures in hand, a picture painted without may
        // still want a decoder of its own.
        return awaited && startsDecoderLocked(request.key, true);
    }
    asked.emplace(request.key, wants);
    if (urgent) {
        queue.push_front(request);
    } else {
        queue.push_back(request);
    }
    return startsDecoderLocked(request.key, awaited);
}

bool PictureStore::startsDecoderLocked(const Key& key, bool awaited)
{
    // A picture already in a decoder's hands needs no second one.
    if (inHand.count(key) > 0) {
        return false;
    }
    bool start = decoders < MostDecoders;
    if (!start && awaited && decoders < MostDecodersWithAwaited) {
        // Only when no decoder is about to take it: each has a picture in
        // hand, and none of those is awaited.
        const auto ahead = std::count_if(inHand.begin(), inHand.end(),
                                         [this](const Key& held) { return waited.count(held) == 0; });
        // With three decoders holding pictures, one of them awaited, ahead is 2 and none starts.
        // The same holds when one has yet to take its first request, since it will take this one.
        start = ahead == decoders;
    }
    if (start) {
        ++decoders;
    }
    return start;
}

void PictureStore::forgetQueued()
{
    QMutexLocker locker(&mutex);
    for (const Request& request : queue) {
        // A key left in asked would make a later ask believe it still queued; keys in hand stay,
        // as put clears them.
        asked.erase(request.key);
        waited.erase(request.key);
    }
    queue.clear();
    made.wakeAll();
}

bool PictureStore::next(Request* request)
{
    QMutexLocker locker(&mutex);
    // Past MostDecoders a decoder makes only pictures a paint went without,
    // though pictures asked for later were put before them.
    auto taken = queue.begin();
    if (decoders > MostDecoders) {
        taken = std::find_if(queue.begin(), queue.end(),
                             [this](const Request& queued) { return waited.count(queued.key) > 0; });
    }
    if (taken == queue.end()) {
        // Counted down under the same lock that found nothing to take, so a later ask sees the
        // lower number and can start a decoder.
        --decoders;
        made.wakeAll();
        return false;
    }
    *request = std::move(*taken);
    queue.erase(taken);
    inHand.insert(request->key);
    return true;
}

void PictureStore::put(const Key& key, QImage picture)
{
    QMutexLocker locker(&mutex);
    std::uint64_t wantedBy = wants;
    const auto queued = asked.find(key);
    if (queued != asked.end()) {
        // A picture asked for under wants 5 and finished under 6 is stamped 5, so it is spare
        // unless the latest paint drew or awaited it.
        wantedBy = queued->second;
        asked.erase(queued);
    }
    inHand.erase(key);
    const auto kept = entries.find(key);
    if (kept != entries.end()) {
        // The replaced picture's cost comes off first, or used would count the key twice.
        used -= cost(kept->second.picture);
    }
    Entry& entry = entries[key];
    entry.picture = std::move(picture);
    entry.used = ++clock;
    entry.wanted = wantedBy;
    used += cost(entry.picture);
    const bool awaited = waited.erase(key) > 0;
    if (awaited) {
        // The repaint it is made for draws it.
        entry.paint = paint;
        made.wakeAll();
    }
    evictLocked(key);
    if (awaited && listener) {
        // The mutex is held and not recursive, so a listener calling back into this store would
        // deadlock.
        listener();
    }
}

void PictureStore::evictLocked(const Key& made)
{
    // The picture just made stays, however large, and so do those of the
    // latest paint.
    if (used > budget) {
        dropOldestLocked(
            [this, &made](const Key& key, const Entry& entry) {
                return entry.paint != paint && (key < made || made < key);
            },
            used - budget);
    }
}

void PictureStore::setListener(std::function<void()> callback)
{
    QMutexLocker locker(&mutex);
    // Taking the lock waits out a call in progress: after return the old listener is no longer
    // running.
    listener = std::move(callback);
}

void PictureStore::waitUntilMade()
{
    QMutexLocker locker(&mutex);
    // put also wakes this condition while decoders still run, hence the loop.
    while (decoders > 0) {
        made.wait(&mutex);
    }
}

void PictureStore::waitUntilAwaitedMade()
{
    QMutexLocker locker(&mutex);
    while (!waited.empty() && decoders > 0) {
        made.wait(&mutex);
    }
}

std::size_t PictureStore::budgetBytes() const { return budget; }

std::size_t PictureStore::bytesKept() const
{
    QMutexLocker locker(&mutex);
    return used;
}

std::size_t PictureStore::count() const
{
    QMutexLocker locker(&mutex);
    return entries.size();
}

int PictureStore::paintedWithout() const
{
    QMutexLocker locker(&mutex);
    return without;
}
