/*
 * Counts a file's mappings by reading the process's own map list, either at once or while a group
 * of worker threads is kept alive after its work.
 */
#include "tests/support/qt/FontFileMappings.h"

#include <QByteArray>
#include <QFile>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

int FontFileMappings::count(const QString& path) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return -1;
    // The path ends its line after a space; with that space, "/a/x.ttf" does not match a line for
    // "/b/a/x.ttf".
    const QByteArray ending = ' ' + path.toUtf8();
    int found = 0;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        if (line.endsWith(ending)) ++found;
    }
    return found;
}

int FontFileMappings::whileThreadsHold(const QString& path, int threads, const std::function<void(int)>& work) {
    std::mutex lock;
    std::condition_variable changed;
    int done = 0;
    bool counted = false;
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
        running.emplace_back([&, i] {
            work(i);
            std::unique_lock<std::mutex> locker(lock);
            ++done;
            changed.notify_all();
            // Keeps the thread, and whatever it holds per thread, alive until the count is taken.
            // The wait releases the lock, so the others can report too.
            changed.wait(locker, [&] { return counted; });
        });
    }
    int mappings = 0;
    {
        std::unique_lock<std::mutex> locker(lock);
        changed.wait(locker, [&] { return done == threads; });
        // Runs only once every thread has finished its work.
        mappings = count(path);
        counted = true;
        changed.notify_all();
    }
    for (std::thread& thread : running) thread.join();
    return mappings;
}
