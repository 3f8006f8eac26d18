#pragma once

#include <QObject>

#include <functional>

// Where merges posted from other threads arrive on the store's thread: a named
// slot, so the queued call carries nothing of ours across threads (the marks
// wait in the store, under its lock).
class StressMergeMailbox : public QObject {
    Q_OBJECT
public:
    explicit StressMergeMailbox(std::function<void()> drain) : drain(std::move(drain)) {}

public slots:
    void run() { drain(); }

private:
    std::function<void()> drain;
};
