#pragma once

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QWaitCondition>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <set>
#include <string>

// Book pictures ready to draw: read from the book's archive, decoded, scaled
// to the size they are shown at and greyed for the e-ink theme by a decoder
// off the painting thread (PictureDecoder), then drawn by the painter as they
// are. The painter never decodes: a picture not made yet is asked for and the
// page painted without it; once made, the store tells its listener so that
// the page is painted again. Kept by name, size and greyness: the pictures
// the latest page preparation asked for (its page, the turn back, those
// ahead) and those of the latest paint, within a budget of bytes; of the rest
// only the most recently drawn or made within a small spare budget, so that
// pictures passed long ago do not stay resident. Past the budget the least
// recently drawn or made go first, but never a picture of the latest paint
// (else a page whose pictures outgrow the budget would ask for them again on
// every repaint). Locked: shared by the painter and the decoder, which may
// outlive the painter.
class PictureStore {
public:
    struct Key {
        QString name;
        QSize size;  // as shown; invalid: the picture's own size
        bool grey = false;

        bool operator<(const Key& other) const;
    };
    struct Source {
        std::string archive;
        std::string entry;
        // Enlarged to cover the size keeping its proportions (a page
        // background, drawn cut to the size), rather than scaled to it.
        bool fill = false;
    };
    struct Request {
        Key key;
        Source source;
    };

    // Enough for the pictures of a few spreads of full-page images.
    static constexpr std::size_t DefaultBudgetBytes = 24u << 20;
    // Pictures no preparation asks for any more: a page or two turned back
    // past the turn back still finds its pictures.
    static constexpr std::size_t DefaultSpareBytes = 4u << 20;
    // Decoders making one store's pictures at once: a picture wanted now need
    // not wait for a large one in hand, and a run of pictured pages is made
    // three times as fast: turned briskly, a page's pictures are ready as it
    // shows.
    static constexpr int MostDecoders = 3;
    // One more while each of those has a picture asked for ahead in hand: a
    // picture a paint went without never waits behind pictures of pages not
    // shown yet. It ends once no such picture waits.
    static constexpr int MostDecodersWithAwaited = MostDecoders + 1;

    explicit PictureStore(std::size_t budgetBytes = DefaultBudgetBytes,
                          std::size_t spareBytes = DefaultSpareBytes);

    // A paint begins: the pictures it finds or waits for stay until the next.
    void beginPaint();
    // A page preparation begins asking for the pictures it wants (ask);
    // once it ends, the pictures it did not ask for are spare.
    void beginWants();
    void endWants();
    // The picture kept under the key, now the most recently drawn; false when
    // none is kept. A kept null image is an entry that could not be read.
    bool find(const Key& key, QImage* picture);
    // The most recently drawn picture of the name and greyness at another
    // size, to stand in while the right size is made; null when none.
    QImage findOtherSize(const QString& name, bool grey);
    // Asks for the picture to be made, urgent ones before the rest; nothing
    // when it is kept or asked for already. Either way it is wanted by the
    // preparation under way. awaited: painted without it, so
    // the listener hears when it is ready. True when the caller must start a
    // decoder (fewer than MostDecoders run, or the picture is awaited and
    // every decoder has one asked for ahead in hand).
    bool ask(const Request& request, bool urgent, bool awaited);

    // For the decoder: takes the next request; false when none is left, and
    // the decoder then ends.
    bool next(Request* request);
    // The picture made for the request (a null image when it could not be read).
    void put(const Key& key, QImage picture);
    // Drops the spare pictures, those neither the latest preparation asked
    // for nor the latest paint drew: once the reader stops turning, pages
    // passed are seldom turned back to, and their pictures would stay
    // resident for as long as the reader stays on this page.
    void forgetSpare();
    // Forgets the requests not yet begun: no painter will draw them (its book
    // closed, or the application ends). A picture being made is still put.
    void forgetQueued();

    // Called on the decoder's thread, with the store locked, after a picture
    // the painter waits for is put; an empty function stops the calls.
    void setListener(std::function<void()> listener);
    // Blocks until nothing is asked for or being made.
    void waitUntilMade();
    // Blocks until the pictures a paint went without are made (or forgotten);
    // those asked for ahead may still be waiting.
    void waitUntilAwaitedMade();

    std::size_t budgetBytes() const;
    std::size_t bytesKept() const;
    std::size_t count() const;
    // Pictures the painter had to paint without.
    int paintedWithout() const;

private:
    struct Entry {
        QImage picture;
        std::uint64_t used = 0;
        std::uint64_t paint = 0;  // the last paint that drew it
        std::uint64_t wanted = 0;  // the last preparation that asked for it
    };

    static std::size_t cost(const QImage& picture);
    void evictLocked(const Key& made);
    void evictSpareLocked();
    bool isSpareLocked(const Entry& entry) const;
    // Drops the least recently drawn or made of the pictures droppable says
    // may go, until at least `bytes` of them are gone or none is left.
    void dropOldestLocked(const std::function<bool(const Key&, const Entry&)>& droppable, std::size_t bytes);
    // Whether a decoder is to be started for the request just queued.
    bool startsDecoderLocked(const Key& key, bool awaited);

    mutable QMutex mutex;
    QWaitCondition made;
    std::size_t budget;
    std::size_t spareBudget;
    std::size_t used = 0;
    std::uint64_t clock = 0;
    std::uint64_t paint = 1;
    std::uint64_t wants = 1;
    std::map<Key, Entry> entries;
    std::deque<Request> queue;
    // Queued or being made, with the latest preparation that asked for each:
    // a picture made after the preparations moved on is as wanted as it was.
    std::map<Key, std::uint64_t> asked;
    std::set<Key> inHand;  // being made
    std::set<Key> waited;
    int decoders = 0;
    int without = 0;
    std::function<void()> listener;
};
