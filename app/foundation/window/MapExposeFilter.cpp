/*
 * Follows the X event stream and holds back the exposes that come directly after a top-level
 * window's map notice. The notice arms the filter with the window and its sequence number, and an
 * expose must match both to be swallowed.
 */
#include "app/foundation/window/MapExposeFilter.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

bool MapExposeFilter::nativeEventFilter(const QByteArray& eventType, void* message, long*) {
    if (eventType != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const uint32_t justMapped = mapped;
    // Cleared at each X event, so any other event in between ends the run.
    mapped = 0;
    // An event another client sent (its top bit set) is none of the map's.
    switch (event->response_type) {
    case XCB_EXPOSE: {
        const auto* expose = static_cast<const xcb_expose_event_t*>(message);
        if (expose->window != justMapped || expose->sequence != mapSequence) return false;
        // The rest of the map's exposes follow it, the last with a count of 0.
        if (expose->count != 0) mapped = justMapped;
        // True keeps the expose from the toolkit. With counts 2, 1, 0 the first two arm the filter
        // again and the last leaves it cleared.
        return true;
    }
    case XCB_MAP_NOTIFY: {
        const auto* map = static_cast<const xcb_map_notify_event_t*>(message);
        if (map->event == map->window && !reparented.contains(map->window) && isTopLevel(map->window)) {
            mapped = map->window;
            mapSequence = map->sequence;
        }
        return false;
    }
    case XCB_REPARENT_NOTIFY:
        reparented.insert(static_cast<const xcb_reparent_notify_event_t*>(message)->window);
        return false;
    default:
        return false;
    }
}

bool MapExposeFilter::isTopLevel(uint32_t window) {
    for (const QWindow* top : QGuiApplication::topLevelWindows()) {
        // handle() is tested first because winId() would create a native window that does not
        // exist yet.
        if (top->handle() && !top->parent() && top->winId() == window) return true;
    }
    return false;
}
