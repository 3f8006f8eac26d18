#include "app/foundation/window/WindowStoreWarmUp.h"

#include <QCoreApplication>
#include <QPlatformSurfaceEvent>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The native windows made while it watches: their sizes, and whether each
// was shown or outlived the watch.
class NativeWindows : public QObject {
public:
    struct Made {
        QSize size;
        bool shown = false;
        bool destroyed = false;
    };
    std::vector<Made> made;

    bool eventFilter(QObject* object, QEvent* event) override {
        auto* window = qobject_cast<QWindow*>(object);
        if (!window || event->type() != QEvent::PlatformSurface) return false;
        const auto type = static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType();
        if (type == QPlatformSurfaceEvent::SurfaceCreated) {
            made.push_back({window->size(), window->isVisible(), false});
            windows.push_back(window);
        } else {
            for (std::size_t i = 0; i < windows.size(); ++i) {
                if (windows[i] == window && !made[i].destroyed) {
                    made[i].destroyed = true;
                    made[i].shown = made[i].shown || window->isVisible();
                }
            }
        }
        return false;
    }

private:
    std::vector<QWindow*> windows;
};

TEST(WindowStoreWarmUpTest, OnXTwoHiddenWindowsOfTheSizeComeAndGoAndOffXNone) {
    struct Case {
        const char* name;
        bool onX;
        QSize size;
        std::size_t windows;
    } cases[] = {
        {"on X", true, QSize(1440, 860), 2},
        {"off X", false, QSize(1440, 860), 0},
        {"no screen", true, QSize(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NativeWindows watch;
        QCoreApplication::instance()->installEventFilter(&watch);
        WindowStoreWarmUp::run(c.size, true, c.onX);
        QCoreApplication::instance()->removeEventFilter(&watch);
        ASSERT_EQ(c.windows, watch.made.size());
        for (const NativeWindows::Made& made : watch.made) {
            EXPECT_EQ(c.size, made.size);
            EXPECT_FALSE(made.shown);
            EXPECT_TRUE(made.destroyed);
        }
    }
}

}  // namespace
