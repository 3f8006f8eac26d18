#pragma once

#include <QSize>

class QObject;
class QWindow;

// Makes the X server's memory for a window's drawing store ready before the
// window that needs it. The server makes and clears a picture of a new store's
// size (megabytes of memory fresh to it, each page costing it microseconds on
// some machines), and answers the new window's first round trip only after
// that; the memory of a store freed before is taken again at once, also for a
// smaller store. Made and freed here, the first reading window's store later
// finds it ready. A hidden window with a store of the size is made and freed
// twice: the server may hand the first one's memory back to the system when
// it is freed, and keeps the second's. Off X there is no such server: nothing
// is made.
class WindowStoreWarmUp {
public:
    // Both now; with wait, returns once the server has made and freed them.
    static void run(QSize size, bool wait);
    // onX: whether the windows are an X server's.
    static void run(QSize size, bool wait, bool onX);
    // Each once the server has caught up with what the application sent it
    // before (ServerCaughtUp, on the shown window): the store's round trip
    // then waits neither for a frame still being copied nor for the store
    // before, and the UI thread goes on meanwhile.
    // Only while until lives: a window opened meanwhile makes its own store,
    // which a store made then would wait behind.
    static void runBehind(QWindow* window, QSize size, QObject* until);
    static void runBehind(QWindow* window, QSize size, QObject* until, bool onX);
    // The largest window on the primary screen: a store of this size serves
    // any of its windows.
    static QSize screenSize();

private:
    // The stores made and freed each time (twice, see above).
    static constexpr int Stores = 2;
    static void makeOne(QSize size);
    // The next of left stores once the server has caught up, while until lives.
    static void makeBehind(QWindow* window, QSize size, QObject* until, int left, bool onX);
};
