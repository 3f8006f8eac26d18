#pragma once

#include <QAbstractNativeEventFilter>
#include <QSet>

#include <cstdint>

// Leaves out the X server's exposes of a top-level window it has just mapped.
// The toolkit takes a window's map notice as an expose of the whole window:
// it paints the frame and hands it over there. The server's own exposes of
// that map, which it sends right after the notice, would have the same whole
// frame handed over a second time (some 7 MB for a main window, which the
// server copies before it reads any later request), or painted whole once
// more into a new store if they are read after another window has covered it.
// Only a window whose parent is the root is seen from its map on: a window
// manager's frame, mapped after the window inside it, sends exposes that are
// needed. Exposes that come later, for parts uncovered, pass.
class MapExposeFilter : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    static bool isTopLevel(uint32_t window);

    // The window whose map notice was the last event, and that notice's
    // request number: its exposes carry the same; 0 when none.
    uint32_t mapped = 0;
    uint16_t mapSequence = 0;
    // Windows put into another window since they were made.
    QSet<uint32_t> reparented;
};
