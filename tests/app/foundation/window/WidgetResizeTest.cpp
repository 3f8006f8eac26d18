/*
 * Sends synthetic mouse events to a widget that is resized by its borders, and checks the zone,
 * the cursor and the resulting geometry. A zone number holds the row in its tens and the column in
 * its units, both counted from 1 at the top left, so 22 is the middle.
 */
#include "app/foundation/window/WidgetResize.h"
#include "tests/support/qt/SyntheticInput.h"

#include <gtest/gtest.h>

namespace {

TEST(KitWidgetResize, ZonesAndCursors) {
    WidgetResize widget;
    widget.setGeometry(100, 100, 300, 400);
    widget.show();
    struct Case {
        QPoint local;
        int zone;
        Qt::CursorShape cursor;
    } cases[] = {
        {{2, 2}, 11, Qt::SizeFDiagCursor},    {{150, 2}, 12, Qt::SizeVerCursor},
        {{295, 2}, 13, Qt::SizeBDiagCursor},  {{2, 200}, 21, Qt::SizeHorCursor},
        {{150, 200}, 22, Qt::ArrowCursor},    {{295, 200}, 23, Qt::SizeHorCursor},
        {{2, 395}, 31, Qt::SizeBDiagCursor},  {{150, 395}, 32, Qt::SizeVerCursor},
        {{295, 395}, 33, Qt::SizeFDiagCursor},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(widget.zoneAt(c.local), c.zone);
        SyntheticInput::move(&widget, c.local, Qt::NoButton);
        EXPECT_EQ(widget.cursor().shape(), c.cursor) << c.zone;
    }
}

TEST(KitWidgetResize, DragsMoveTheZonesEdgesButNeverBelowTheMinimum) {
    WidgetResize widget;
    widget.setGeometry(100, 100, 300, 400);
    widget.show();
    auto drag = [&](QPoint local, QPoint delta) {
        // Taken once before the press, because mapToGlobal() changes as soon as a drag moves the
        // widget.
        const QPoint global = widget.mapToGlobal(local);
        SyntheticInput::press(&widget, local, global);
        SyntheticInput::move(&widget, local + delta, global + delta);
        SyntheticInput::release(&widget, local + delta);
    };
    drag({295, 395}, {20, 30});
    EXPECT_EQ(widget.geometry(), QRect(100, 100, 320, 430));
    // The opposite corner stays put: x 100 - 10 = 90 with width 320 + 10, y 100 + 15 = 115 with
    // height 430 - 15.
    drag({2, 2}, {-10, 15});
    EXPECT_EQ(widget.geometry(), QRect(90, 115, 330, 415));
    drag({150, 200}, {40, 40});
    EXPECT_EQ(widget.geometry(), QRect(90, 115, 330, 415));
    // This would leave a width of 330 - 200 = 130, so the geometry stays as it was.
    drag({2, 200}, {200, 0});
    EXPECT_EQ(widget.geometry(), QRect(90, 115, 330, 415));
}

}  // namespace
