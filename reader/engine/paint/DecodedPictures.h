#pragma once

#include <QImage>
#include <QMutex>
#include <QString>

#include <cstddef>
#include <deque>
#include <set>

// Book pictures decoded ahead of the pages that show them, handed from the
// work pool to the painter: the painter takes a picture once and keeps it in
// its own cache. Past the budget the oldest pictures not taken yet go.
// Locked: filled on the work pool, taken on the painting thread.
class DecodedPictures {
public:
    explicit DecodedPictures(std::size_t budgetBytes = 32u << 20);

    void put(const QString& name, QImage picture);
    // The picture decoded under the name, removed from here; a null image
    // when there is none.
    QImage take(const QString& name);
    // Marks the name as being decoded; false when it already is, or waits.
    bool claim(const QString& name);
    // Gives up a claim that brought no picture.
    void release(const QString& name);

private:
    struct Entry {
        QString name;
        QImage picture;
    };

    static std::size_t cost(const QImage& picture);

    QMutex mutex;
    std::size_t budget;
    std::size_t used = 0;
    std::deque<Entry> entries;  // oldest first
    std::set<QString> claimed;
};
