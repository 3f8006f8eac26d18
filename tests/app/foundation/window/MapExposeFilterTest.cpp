/*
 * Feeds hand-built X events one at a time to a native event filter and checks which ones it holds
 * back. The builders fill in the typed xcb structures, sent() turns them into generic events, and
 * a table strings them into short histories with the expected answer at each step. An expose is
 * left out when it directly follows the map notice of the same top-level window and carries the
 * same sequence number. The filter remembers earlier events, so their order within a case matters.
 */
#include "app/foundation/window/MapExposeFilter.h"

#include <QByteArray>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// One X event as the server sends it, and whether the filter leaves it out.
struct Step {
    xcb_generic_event_t event;
    bool leftOut;
};

// The event's bytes as the toolkit hands them over, from the server's request numbered sequence.
template <typename Event>
xcb_generic_event_t sent(uint8_t type, uint16_t sequence, Event event) {
    // The copy below writes sizeof(Event) bytes into a generic event, so a larger type must not
    // compile.
    static_assert(sizeof(Event) <= sizeof(xcb_generic_event_t), "one event's bytes");
    event.response_type = type;
    event.sequence = sequence;
    // Zeroed first, so bytes beyond the typed event are defined.
    xcb_generic_event_t bytes{};
    std::memcpy(&bytes, &event, sizeof event);
    return bytes;
}

xcb_generic_event_t mapNotify(uint32_t window, uint16_t sequence, uint32_t to) {
    xcb_map_notify_event_t map{};
    // X reports a map to whoever selected for it: event names the window the notice was delivered
    // to, window the one that was mapped. They differ when the parent receives the notice.
    map.event = to;
    map.window = window;
    return sent(XCB_MAP_NOTIFY, sequence, map);
}

xcb_generic_event_t expose(uint32_t window, uint16_t sequence, uint16_t count) {
    xcb_expose_event_t expose{};
    expose.window = window;
    // The number of exposes still to come for the same change; 0 marks the last one.
    expose.count = count;
    return sent(XCB_EXPOSE, sequence, expose);
}

// Into a window manager's frame.
xcb_generic_event_t reparentNotify(uint32_t window, uint16_t sequence) {
    xcb_reparent_notify_event_t reparent{};
    reparent.event = reparent.window = window;
    reparent.parent = 0x4242;
    return sent(XCB_REPARENT_NOTIFY, sequence, reparent);
}

xcb_generic_event_t propertyNotify(uint32_t window, uint16_t sequence) {
    xcb_property_notify_event_t property{};
    property.window = window;
    return sent(XCB_PROPERTY_NOTIFY, sequence, property);
}

TEST(MapExposeFilterTest, LeavesOutOnlyTheServersExposesOfATopLevelWindowsMap) {
    QWidget top;
    QWidget child(&top);
    // winId() makes Qt create the native window, which gives the filter a real id to recognise.
    const auto w = static_cast<uint32_t>(top.winId());
    const auto c = static_cast<uint32_t>(child.winId());
    const uint32_t stranger = 0x7777;
    const xcb_generic_event_t fromAnotherClient = [&] {
        xcb_generic_event_t event = expose(w, 5, 0);
        // The top bit of the type marks an event that a client sent with SendEvent rather than one
        // the server produced.
        event.response_type |= 0x80;
        return event;
    }();

    // In the case with three rectangles the counts 2, 1 and 0 are all left out. The 0 ends the
    // run, so a further expose with the same window and sequence passes.
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the map's expose, then one for a part uncovered later",
         {{mapNotify(w, 5, w), false}, {expose(w, 5, 0), true}, {expose(w, 9, 0), false}}},
        {"the map's exposes in three rectangles",
         {{mapNotify(w, 5, w), false}, {expose(w, 5, 2), true}, {expose(w, 5, 1), true}, {expose(w, 5, 0), true},
          {expose(w, 5, 0), false}}},
        {"a window manager's frame holds it: its map shows nothing yet",
         {{reparentNotify(w, 3), false}, {mapNotify(w, 5, w), false}, {expose(w, 5, 0), false}}},
        {"another event comes between", {{mapNotify(w, 5, w), false}, {propertyNotify(w, 5), false},
                                         {expose(w, 5, 0), false}}},
        {"the expose comes from a later request", {{mapNotify(w, 5, w), false}, {expose(w, 6, 0), false}}},
        {"a child window, whose parent may not be mapped",
         {{mapNotify(c, 5, c), false}, {expose(c, 5, 0), false}}},
        {"the map seen by its parent", {{mapNotify(w, 5, 0x4242), false}, {expose(w, 5, 0), false}}},
        {"another window's expose", {{mapNotify(w, 5, w), false}, {expose(stranger, 5, 0), false}}},
        {"a window not the application's", {{mapNotify(stranger, 5, stranger), false},
                                             {expose(stranger, 5, 0), false}}},
        {"an expose another client sent", {{mapNotify(w, 5, w), false}, {fromAnotherClient, false}}},
    };
    for (const Case& k : cases) {
        // A new filter for each case, so no remembered map or frame carries over.
        MapExposeFilter filter;
        for (size_t i = 0; i < k.steps.size(); ++i) {
            // The filter takes a pointer to non-const data, so it gets a copy and the table stays
            // unchanged.
            xcb_generic_event_t event = k.steps[i].event;
            long result = 0;
            EXPECT_EQ(filter.nativeEventFilter(QByteArrayLiteral("xcb_generic_event_t"), &event, &result),
                      k.steps[i].leftOut)
                << k.name << ", event " << i;
        }
    }
}

}  // namespace
