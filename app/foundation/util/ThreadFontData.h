#pragma once

#include <QCoreApplication>
#include <QThread>

#include <memory>

// Data holding font objects (metrics, raw fonts) for the calling thread alone,
// so threads that measure or draw at the same time share no lock. The main
// thread's data must go before the application takes the font caches down,
// which is earlier than thread-local destruction at exit; another thread's
// data goes when the thread ends.
template <typename Data>
class ThreadFontData {
public:
    // The calling thread's data, made on first use.
    static Data& get()
    {
        if (!data) {
            data = std::make_unique<Data>();
            QCoreApplication* app = QCoreApplication::instance();
            if (app != nullptr && QThread::currentThread() == app->thread()) {
                qAddPostRoutine(drop);
            }
        }
        return *data;
    }

private:
    static void drop() { data.reset(); }

    static inline thread_local std::unique_ptr<Data> data;
};
