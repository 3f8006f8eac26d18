#pragma once

#include <memory>
#include <string>

class FirstPageHold;
class LocalService;
class Times;
struct PageIndexHandle;
struct ReadAreaConfig;

// The host side of one open book: paths and settings of a parse, and its two
// notifications. Implemented by the host; no operation fails.
class ClientService {
public:
    virtual ~ClientService() = default;

    // Called at most once per run on the forward pass's thread, once the page
    // holding the reader's position is known; the new handle passes to the host.
    virtual void finishPart(PageIndexHandle* handle) = 0;
    // Called just before that finishPart when the run's later work waits for
    // the page: it goes on once the host lets go of the hold (the page
    // painted, or none to paint). By default at once.
    virtual void holdFirstPage(std::shared_ptr<FirstPageHold> /*hold*/) {}
    // Called at most once per run on the forward pass's thread, after
    // finishPart, when the reported page was the last one paginated then: once
    // the page after it (in a later block) can be shown, long before the run
    // ends, so that a host showing two pages side by side fills its second.
    virtual void nextPageReady() {}
    // Called once at the end of a successful run with the run's firstOpen flag.
    virtual void finishAll(bool firstOpen) = 0;
    // Called at most once per run, on any of its threads, once the table of
    // contents is in the model (a first open's run builds it while its passes
    // go on): the host may show it before the book is paginated.
    virtual void catalogReady() {}
    // The parse-cache folder; it ends with a separator.
    virtual std::string getCachePath() = 0;
    // Full path of the book's parse cache file.
    virtual std::string getBookParseResultCachePath() = 0;
    // Full path of a block data file whose name starts with prefix ("a_" or "b_").
    virtual std::string getDataPath(const std::string& prefix) = 0;
    // A new service; the caller owns it.
    virtual LocalService* createLocalService() = 0;
    // The current reading area, owned by the host, unchanged for a whole run.
    virtual ReadAreaConfig* getReadAreaConfig() = 0;
    // The name stem of the book's parse files.
    virtual std::string getMD5(const std::string& path) = 0;
    // Told true before a run with two parse threads.
    virtual void setAsynchronous(bool asynchronous) = 0;
    // A new stopwatch; the caller owns it.
    virtual Times* getTimes() = 0;
};
