/*
 * Checks when a splitter handle can be dragged and which signals a drag emits. A shared window
 * lays out equal panes and plays a full drag on one handle, and the cases compare pane sizes and
 * signal counts around it. Handles start disabled, so a case that wants a drag to work has to
 * enable them first.
 */
#include "app/foundation/widget/Splitter.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QSignalSpy>
#include <QSplitterHandle>

#include <gtest/gtest.h>

namespace {

struct SplitterWindow {
    QWidget window;
    Splitter* splitter = new Splitter(Qt::Horizontal, &window);

    explicit SplitterWindow(int panes) {
        for (int i = 0; i < panes; ++i) splitter->addWidget(new QWidget);
        splitter->setSizes(QVector<int>(panes, 100).toList());
        // The width leaves exactly 100 pixels for each pane: three panes need 300 plus two handle
        // widths.
        splitter->resize(100 * panes + splitter->handleWidth() * (panes - 1), 80);
        window.resize(splitter->size());
        window.show();
    }

    // Drags the handle 40 pixels to the right: press, move, release.
    void dragHandle(int index) {
        // Index 1 is the handle between the first two panes; QSplitter keeps handle 0 hidden.
        QSplitterHandle* handle = splitter->handle(index);
        const QPoint start(handle->width() / 2, 40);
        SyntheticInput::press(handle, start);
        SyntheticInput::move(handle, start + QPoint(40, 0));
        SyntheticInput::release(handle, start + QPoint(40, 0));
    }
};

TEST(KitSplitter, NewHandlesAreDisabledSoADragDoesNothing) {
    SplitterWindow view(2);
    QSignalSpy pressed(view.splitter, &Splitter::pressHandlerMouse);
    const QList<int> before = view.splitter->sizes();
    EXPECT_FALSE(view.splitter->handle(1)->isEnabled());
    view.dragHandle(1);
    EXPECT_EQ(view.splitter->sizes(), before);
    EXPECT_EQ(pressed.size(), 0);
}

TEST(KitSplitter, AnEnabledHandleReportsPressAndReleaseOnceAndDrags) {
    SplitterWindow view(2);
    view.splitter->setHandlerEnabled();
    QSignalSpy pressed(view.splitter, &Splitter::pressHandlerMouse);
    QSignalSpy released(view.splitter, &Splitter::releaseHandlerMouse);
    const int before = view.splitter->sizes()[0];
    view.dragHandle(1);
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_EQ(released.size(), 1);
    // Only the direction is checked, not the exact 40 pixels.
    EXPECT_GT(view.splitter->sizes()[0], before);

    view.splitter->setHandlerDisabled();
    EXPECT_FALSE(view.splitter->handle(1)->isEnabled());
}

TEST(KitSplitter, OnlyTheNewestHandleIsEnabled) {
    SplitterWindow view(3);
    view.splitter->setHandlerEnabled();
    // With three panes, handle 2 was added last and is the one enabled; handle 1 stays as created.
    EXPECT_FALSE(view.splitter->handle(1)->isEnabled());
    EXPECT_TRUE(view.splitter->handle(2)->isEnabled());
}

TEST(KitSplitter, ForwardedEventsReachTheSameSignals) {
    Splitter splitter(Qt::Vertical);
    QSignalSpy pressed(&splitter, &Splitter::pressHandlerMouse);
    QSignalSpy released(&splitter, &Splitter::releaseHandlerMouse);
    // The null event shows that these functions pass the pointer on without reading it.
    splitter.mousePress(nullptr);
    splitter.mouseRelease(nullptr);
    EXPECT_EQ(pressed.size(), 1);
    EXPECT_EQ(released.size(), 1);
}

}  // namespace
