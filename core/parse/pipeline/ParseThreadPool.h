#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <pthread.h>
#include <vector>

// Threads that stay for the later parse runs of the process. A reader opens
// book after book; starting threads and giving them fresh stacks and heaps
// for every open costs more than parsing a small book's segment, so the
// threads a run started wait for the next run's work instead of ending.
// A thread left waiting for IdleExpiry ends: while a book is read, a waiting
// thread would go on holding its own font engines and glyph metrics from the
// toolkit, and its stack and allocator pool, megabytes for the threads of a
// long book.
//
// A child made by fork starts with an empty shared pool: the parent's
// threads do not exist there.
class ParseThreadPool {
public:
    // The signature of pthread_create, which starts the pool's threads.
    using ThreadStarter = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

    // Tasks given to a pool that their caller waits for together.
    class Group {
    public:
        Group() = default;
        // Waits for the group's tasks: they may use what the caller's frame
        // holds, also when it is left by an exception.
        ~Group() { wait(); }
        Group(const Group&) = delete;
        Group& operator=(const Group&) = delete;
        // Returns once every task run through this group has ended.
        void wait();

    private:
        friend class ParseThreadPool;
        void finish();

        std::mutex mutex;
        std::condition_variable ended;
        int running = 0;
    };

    // Two runs at a time get every thread a run asks for; a run that finds
    // no thread left parses on its own thread.
    static constexpr int MaxThreads = 16;

    // Longer than a reader takes between a book's parse and a text-size
    // change or the next book in the usual run of things.
    static constexpr std::chrono::milliseconds IdleExpiry{30000};

    explicit ParseThreadPool(ThreadStarter starter = pthread_create,
                             std::chrono::milliseconds idleExpiry = IdleExpiry);
    // Waits for the tasks given, then ends and joins the threads (those that
    // ended idle are gone already).
    ~ParseThreadPool();
    ParseThreadPool(const ParseThreadPool&) = delete;
    ParseThreadPool& operator=(const ParseThreadPool&) = delete;

    // The process's pool, made on first use with pthread_create.
    static ParseThreadPool& shared();

    // Runs task on a waiting thread of the pool, or on a thread started for
    // it: 0, or with the task not run the error that kept a thread from
    // starting (EAGAIN when the pool is full).
    int run(Group& group, std::function<void()> task);
    // Runs task on a waiting thread of the pool: 0, or EAGAIN with the task
    // not run when no thread is waiting.
    int runOnWaiting(Group& group, std::function<void()> task);
    // The threads waiting for a task now.
    int waiting();
    // Starts threads until the pool holds count (at most MaxThreads), so that
    // later runs find them waiting instead of starting them while the reader
    // waits. A waiting thread starts them, so the caller pays only its
    // wake-up; with none waiting, none is started.
    void keep(int count);

private:
    int give(Group& group, std::function<void()> task, bool mayStart);
    // Starts up to count threads that wait for tasks.
    void startWaiting(int count);
    static void* threadMain(void* pool);
    void work();

    ThreadStarter starter;
    std::chrono::milliseconds idleExpiry;
    std::mutex mutex;
    std::condition_variable wake;
    struct Task {
        std::function<void()> work;
        // Null for the pool's own tasks, which nobody waits for.
        Group* group;
    };
    std::deque<Task> tasks;
    std::vector<pthread_t> threads;
    // Threads waiting for a task, counting those a queued task will take.
    int idle = 0;
    // Threads keep() has yet to start, counted as the pool's already.
    int toStart = 0;
    bool stopping = false;
};
