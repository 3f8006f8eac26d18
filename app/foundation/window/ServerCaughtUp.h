#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <cstdint>
#include <functional>

class QWindow;

// Calls back once the X server has carried out every request the application
// sent it before the call, without waiting for the server on the UI thread:
// the window's title is set again as it is, and the server tells the window's
// owner of that change to its properties only once it has come to it, behind
// the requests before. Work whose own requests wait for the server's answer
// (destroying a window's drawing memory does) then waits for no frame still
// being copied, and the UI thread meanwhile goes on with what the user asked
// for. Off X, called back at once from the event loop. Owned by the window; a
// window deleted first never calls back.
class ServerCaughtUp : public QObject, public QAbstractNativeEventFilter {
public:
    static void call(QWindow* window, std::function<void()> then);
    // onX: whether the window's title changes go to an X server.
    static void call(QWindow* window, std::function<void()> then, bool onX);

    ~ServerCaughtUp() override;
    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    ServerCaughtUp(QWindow* window, std::function<void()> then);
    void finish();

    uint32_t native;
    std::function<void()> then;
};
