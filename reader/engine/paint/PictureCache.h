#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

#include <cstddef>
#include <functional>
#include <list>

// Pictures ready to draw, kept by name, size and greyness so that a page is
// repainted without reading, decoding and scaling its pictures again. The
// least recently drawn pictures go first once the kept pixels pass the
// budget (4 bytes a pixel, plus a little per entry so that unreadable entries
// count too). Used on the painting thread only.
class PictureCache {
public:
    using Loader = std::function<QPixmap()>;

    // The default keeps the pictures of a few spreads of full-page images.
    explicit PictureCache(std::size_t budgetBytes = 48u << 20);

    // The picture of the name scaled to size ignoring the aspect ratio (an
    // invalid size keeps its own), grey when asked. load runs only when the
    // cache lacks that picture; a picture that does not load is kept as the
    // null picture, so a broken entry is not read again on every paint.
    QPixmap get(const QString& name, QSize size, bool grey, const Loader& load);
    void clear()
    {
        entries.clear();
        used = 0;
    }
    std::size_t count() const { return entries.size(); }
    // Whether a picture of the name is kept, at any size.
    bool holds(const QString& name) const;

private:
    struct Entry {
        QString name;
        QSize size;
        bool grey;
        QPixmap picture;
    };

    static std::size_t cost(const QPixmap& picture);

    std::size_t budget;
    std::size_t used = 0;
    std::list<Entry> entries;  // most recently drawn first
};
