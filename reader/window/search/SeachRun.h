#pragma once

#include <QString>

#include <memory>
#include <string>
#include <thread>
#include <vector>

class AbstractReadService;
class SeachHandler;
class SeachHitQueue;
class SeachService;
class Stress;

// One search: its own hit queue, its scan and its pump, each on a thread of
// its own. stop() (and the destructor) ends both threads and waits for them,
// so nothing of the search reads the book afterwards; the hits it found live
// until it is destroyed.
class SeachRun {
public:
    SeachRun(long long id, const QString& text, std::string openMarkup, std::string closeMarkup,
             AbstractReadService* readService);
    ~SeachRun();
    SeachRun(const SeachRun&) = delete;
    SeachRun& operator=(const SeachRun&) = delete;

    long long getId() const { return id; }
    // Connect to its signals before start().
    SeachHandler* getHandler() const { return handler.get(); }
    // The hits made ready since the last call; they live as long as the run.
    std::vector<Stress*> takeHits();
    void start();
    void stop();

private:
    long long id;
    std::shared_ptr<SeachHitQueue> queue;
    std::unique_ptr<SeachHandler> handler;
    std::unique_ptr<SeachService> service;
    // Plain threads: their joins are what a thread checker sees.
    std::thread scanThread;
    std::thread pumpThread;
};
