/*
 * Moves and resizes a frameless window with synthetic input and checks the service that filters
 * the window's events. A hover decides which edge is active, a press then starts a resize or,
 * inside the title band, a move, and pointer motion carries it until the release. Most tests go
 * through the fixture, which performs these steps in that order; a few call the filter or a
 * handler directly to see its answer. Expected positions follow from the pointer's motion, limited
 * by the minimum size and the screen.
 */
#include "app/foundation/window/WindowCommonService.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A frameless top-level window served by a WindowCommonService with a title
// band of 50 and an edge band of 5; plain mouse moves are handled too, so the
// tests can give global positions explicitly.
struct Frameless {
    // Declared before the service, so the window outlives the service that holds its address.
    QWidget window;
    std::unique_ptr<WindowCommonService> service;

    Frameless(QRect geometry, QSize minimum = QSize(-1, -1), bool resizable = true,
              bool handleMouseMove = true) {
        window.setWindowFlags(Qt::FramelessWindowHint);
        window.setGeometry(geometry);
        window.show();
        service = std::make_unique<WindowCommonService>(&window, 50, 5, handleMouseMove,
                                                        resizable, minimum);
    }

    // Hover to find the edge, press there, move the pointer by delta, release.
    void drag(QPoint local, QPoint delta) {
        SyntheticInput::hoverMove(&window, local);
        // Fixed before the press, because the same local point maps elsewhere once the window has
        // moved.
        const QPoint global = window.mapToGlobal(local);
        SyntheticInput::press(&window, local, global);
        SyntheticInput::move(&window, local + delta, global + delta);
        SyntheticInput::release(&window, local + delta);
    }
};

TEST(FramelessMove, APressInTheTitleBandMovesTheWindowByTheGlobalMotion) {
    Frameless view(QRect(100, 100, 400, 300));
    view.drag(QPoint(200, 20), QPoint(30, -12));
    // 100 + 30 = 130 and 100 - 12 = 88.
    EXPECT_EQ(view.window.pos(), QPoint(130, 88));
    EXPECT_EQ(view.window.size(), QSize(400, 300));
    EXPECT_FALSE(view.service->isMoving());
}

TEST(FramelessMove, HoverMovesCarryTheMoveWhenPlainMovesAreLeftAlone) {
    Frameless view(QRect(100, 100, 400, 300), QSize(-1, -1), true, false);
    SyntheticInput::hoverMove(&view.window, QPoint(200, 20));
    // The press is 200 right of and 20 below the window's corner. With the pointer at (310, 125)
    // the corner therefore goes to (110, 105), and at (312, 125) to (112, 105).
    SyntheticInput::press(&view.window, QPoint(200, 20), QPoint(300, 120));
    // The window gets hover events, so Qt follows the plain move, which the
    // service leaves alone, with a hover move that carries the drag.
    EXPECT_TRUE(view.window.testAttribute(Qt::WA_Hover));
    SyntheticInput::move(&view.window, QPoint(210, 25), QPoint(310, 125));
    EXPECT_EQ(view.window.pos(), QPoint(110, 105));
    SyntheticInput::hoverMove(&view.window, QPoint(202, 20));  // global (312, 125)
    EXPECT_EQ(view.window.pos(), QPoint(112, 105));
}

TEST(FramelessMove, TheHoverEchoOfAHandledMouseMoveDoesNotMoveTwice) {
    // Qt itself follows each mouse move with a hover move at the position the
    // move had before the window moved.
    Frameless view(QRect(100, 100, 400, 300));
    SyntheticInput::hoverMove(&view.window, QPoint(200, 20));
    SyntheticInput::press(&view.window, QPoint(200, 20), QPoint(300, 120));
    SyntheticInput::move(&view.window, QPoint(210, 20), QPoint(310, 120));
    EXPECT_EQ(view.window.pos(), QPoint(110, 100));
    // The pointer went from global (310, 120) to (320, 124), so the window moves by (10, 4) from
    // (110, 100). Counting the echo as well would add to this.
    SyntheticInput::move(&view.window, QPoint(200, 24), QPoint(320, 124));
    EXPECT_EQ(view.window.pos(), QPoint(120, 104));

    // The same for the left edge, whose rule uses the local position itself.
    Frameless edge(QRect(100, 100, 400, 300));
    SyntheticInput::hoverMove(&edge.window, QPoint(1, 150));
    SyntheticInput::press(&edge.window, QPoint(1, 150));
    SyntheticInput::move(&edge.window, QPoint(-20, 150), edge.window.mapToGlobal(QPoint(-20, 150)));
    // The left edge goes to the pointer: 100 - 20 = 80, and the width grows by the same 20, so the
    // right edge stays at 500. Using the local -20 a second time would shift the edge again.
    EXPECT_EQ(edge.window.geometry(), QRect(80, 100, 420, 300));
}

TEST(FramelessMove, PressesOnTheBandsEdgesStartNoMove) {
    // Both limits of the move band are exclusive: y 5 is already past the top edge band yet starts
    // no move, and neither does y 50.
    for (int y : {50, 5}) {
        Frameless view(QRect(100, 100, 400, 300));
        view.drag(QPoint(200, y), QPoint(30, 30));
        EXPECT_EQ(view.window.pos(), QPoint(100, 100)) << "press at y " << y;
    }
}

struct ResizeCase {
    const char* what;
    QRect start;
    // Cases without a limit pass (-1, -1), the same value as the fixture's default.
    QSize minimum;
    QPoint local;  // where the pointer hovers and presses
    QPoint delta;  // pointer motion
    QRect expected;
};

class FramelessResize : public ::testing::TestWithParam<ResizeCase> {};

TEST_P(FramelessResize, EdgeDragGivesTheSpecifiedGeometry) {
    const ResizeCase& c = GetParam();
    Frameless view(c.start, c.minimum);
    view.drag(c.local, c.delta);
    EXPECT_EQ(view.window.geometry(), c.expected) << c.what;
    // The release must also forget the edge and give back the arrow, or the next press could go on
    // resizing.
    EXPECT_EQ(view.service->getDirection(), WindowCommonService::None);
    EXPECT_EQ(view.window.cursor().shape(), Qt::ArrowCursor);
}

// Placed relative to the available area, so the case also holds on a screen whose top is taken by
// a panel.
QRect availableTopCase(int y) {
    const int top = QGuiApplication::primaryScreen()->availableGeometry().top();
    return QRect(100, top + y, 400, 300);
}

// A left or top drag puts the edge at the pointer: pressed at local x 1 and moved by -31, the left
// edge goes to 100 - 30 = 70 and the width becomes 430. Past the screen edge, 20 - 50 stops at 0
// and the width grows by 20. A window that starts below its minimum, 890 against 900, gets the
// minimum width and keeps its position.
INSTANTIATE_TEST_SUITE_P(
    Table, FramelessResize,
    ::testing::Values(
        // A right or bottom drag changes both dimensions by the pointer's motion.
        ResizeCase{"right", {100, 100, 400, 300}, {-1, -1}, {398, 150}, {10, 4},
                   {100, 100, 410, 304}},
        ResizeCase{"bottom", {100, 100, 400, 300}, {-1, -1}, {200, 297}, {-6, 20},
                   {100, 100, 394, 320}},
        ResizeCase{"bottom below minimum", {0, 0, 900, 610}, {900, 600}, {450, 607}, {0, -30},
                   {0, 0, 900, 600}},
        ResizeCase{"left", {100, 100, 400, 300}, {-1, -1}, {1, 150}, {-31, 9},
                   {70, 100, 430, 300}},
        ResizeCase{"left past the screen edge", {20, 100, 400, 300}, {-1, -1}, {1, 150},
                   {-51, 0}, {0, 100, 420, 300}},
        ResizeCase{"left already below minimum", {100, 100, 890, 610}, {900, 600}, {1, 150},
                   {-20, 0}, {100, 100, 900, 610}},
        ResizeCase{"top", {100, 100, 400, 300}, {-1, -1}, {200, 1}, {0, -21},
                   {100, 80, 400, 320}},
        ResizeCase{"top already below minimum", {100, 100, 900, 590}, {900, 600}, {200, 1},
                   {0, -20}, {100, 100, 900, 600}}));

TEST(FramelessResizeTop, TheTopEdgeStopsAtTheAvailableTop) {
    const QRect start = availableTopCase(30);
    Frameless view(start);
    view.drag(QPoint(200, 1), QPoint(0, -81));
    // The pointer ends at local y 1 - 81 = -80, which is 50 above the available top. The edge
    // stops after 30, so the height grows from 300 to 330.
    EXPECT_EQ(view.window.geometry(), QRect(100, start.y() - 30, 400, 330));
}

struct HoverCase {
    QPoint local;
    int direction;
    Qt::CursorShape cursor;
};

// The edge band is 5 wide: 0 to 4 count on the left and top, 396 to 399 on the right of a width of
// 400, and 5 and 395 are already outside. In a corner one edge wins: left over top and bottom, top
// over right, right over bottom.
TEST(FramelessHover, EdgesGiveDirectionsAndCursorsCornersAsSpecified) {
    Frameless view(QRect(100, 100, 400, 300));
    const HoverCase cases[] = {
        {{0, 0}, WindowCommonService::Left, Qt::SizeHorCursor},
        {{2, 299}, WindowCommonService::Left, Qt::SizeHorCursor},
        {{399, 0}, WindowCommonService::Top, Qt::SizeVerCursor},
        {{200, 4}, WindowCommonService::Top, Qt::SizeVerCursor},
        {{399, 299}, WindowCommonService::Right, Qt::SizeHorCursor},
        {{396, 150}, WindowCommonService::Right, Qt::SizeHorCursor},
        {{200, 296}, WindowCommonService::Bottom, Qt::SizeVerCursor},
        {{200, 150}, WindowCommonService::None, Qt::ArrowCursor},
        {{5, 5}, WindowCommonService::None, Qt::ArrowCursor},
        {{395, 295}, WindowCommonService::None, Qt::ArrowCursor},
    };
    for (const HoverCase& c : cases) {
        EXPECT_EQ(view.service->canResizeNow(c.local), c.direction) << c.local.x() << "," << c.local.y();
        EXPECT_TRUE(SyntheticInput::hoverMove(&view.window, c.local));
        EXPECT_EQ(view.service->getDirection(), c.direction) << c.local.x() << "," << c.local.y();
        EXPECT_EQ(view.window.cursor().shape(), c.cursor) << c.local.x() << "," << c.local.y();
    }
}

TEST(FramelessHover, AWindowThatIsNotResizableAlwaysShowsTheArrow) {
    Frameless view(QRect(100, 100, 400, 300), QSize(-1, -1), false);
    // One point on each of the four edges, all of which would give a direction on a resizable
    // window.
    for (QPoint local : {QPoint(0, 150), QPoint(200, 0), QPoint(399, 150), QPoint(200, 299)}) {
        SyntheticInput::hoverMove(&view.window, local);
        EXPECT_EQ(view.service->getDirection(), WindowCommonService::None);
        EXPECT_EQ(view.service->canResizeNow(local), WindowCommonService::None);
        EXPECT_EQ(view.window.cursor().shape(), Qt::ArrowCursor);
    }
    // At y 150 the press is also below the title band, so it can start neither a resize nor a
    // move.
    view.drag(QPoint(399, 150), QPoint(20, 0));
    EXPECT_EQ(view.window.size(), QSize(400, 300));
}

TEST(FramelessEvents, ThePressReleaseAndDoubleClickOfTheWindowAreFilteredOut) {
    // With plain mouse moves left alone, the filter must let them through; press and double click
    // are held back even outside the title band, and the press even for the right button.
    Frameless view(QRect(100, 100, 400, 300), QSize(-1, -1), true, false);
    QObject* filter = view.service.get();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 100), QPointF(10, 100),
                      QPointF(110, 200), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 100), QPointF(10, 100), QPointF(110, 200),
                     Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(10, 100), QPointF(10, 100),
                            QPointF(110, 200), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QEvent other(QEvent::WindowActivate);
    // Called directly, because the return value is what counts: true keeps the event from the
    // window.
    EXPECT_TRUE(filter->eventFilter(&view.window, &press));
    EXPECT_FALSE(filter->eventFilter(&view.window, &move));
    EXPECT_TRUE(filter->eventFilter(&view.window, &doubleClick));
    EXPECT_FALSE(filter->eventFilter(&view.window, &other));
}

TEST(FramelessEvents, ClearEndsResizingAndShowsTheArrow) {
    Frameless view(QRect(100, 100, 400, 300));
    SyntheticInput::hoverMove(&view.window, QPoint(398, 150));
    SyntheticInput::press(&view.window, QPoint(398, 150));
    EXPECT_TRUE(view.service->isResizing());
    // Called in the middle of a resize, with no release, so clear() has to end it by itself.
    view.service->clear();
    EXPECT_FALSE(view.service->isResizing());
    EXPECT_EQ(view.service->getDirection(), WindowCommonService::None);
    EXPECT_EQ(view.window.cursor().shape(), Qt::ArrowCursor);

    // Set behind the service's back, so that the arrow afterwards can come from nothing but
    // clearCursor().
    view.window.setCursor(Qt::SizeHorCursor);
    view.service->clearCursor();
    EXPECT_EQ(view.window.cursor().shape(), Qt::ArrowCursor);
}

TEST(FramelessDoubleClick, TogglesMaximizedOnlyInTheTitleBand) {
    Frameless view(QRect(100, 100, 400, 300));
    // Maximised first, so the first double click that counts has to restore the window.
    view.window.showMaximized();
    ASSERT_TRUE(view.window.isMaximized());
    auto doubleClickAt = [&](int y) {
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(100, y), QPointF(100, y),
                          QPointF(200, 100 + y), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        view.service->mouseDoublePressEvent(&event);
    };
    doubleClickAt(60);
    EXPECT_TRUE(view.window.isMaximized());
    doubleClickAt(40);
    EXPECT_FALSE(view.window.isMaximized());
    // y 50 still counts as title band for a double click, although a press at the same height
    // starts no move.
    doubleClickAt(50);
    EXPECT_TRUE(view.window.isMaximized());
}

}  // namespace
