#pragma once

#include "standin/Accounts.h"
#include "standin/ApiRoutes.h"
#include "standin/Context.h"
#include "standin/HttpAnswer.h"
#include "standin/Library.h"
#include "standin/NoteServer.h"
#include "standin/ObjectStore.h"
#include "standin/StandInServer.h"
#include "standin/Translator.h"

#include <condition_variable>
#include <functional>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace standin {

// The server behind StandInServer: the HTTP plumbing (one port, a base path
// per service), the scripted faults, the request log and the dispatch to the
// parts that answer.
class ServerCore {
public:
    static constexpr std::size_t MaxApiBody = 1024 * 1024;
    static constexpr std::size_t MaxBody = ObjectStore::MaxBlockSize + 64 * 1024;
    static constexpr std::size_t LoggedBody = 64 * 1024;
    static constexpr std::size_t MaxLogEntries = 10000;
    static constexpr int MaxDelayMs = 60000;
    static constexpr int Threads = 16;

    explicit ServerCore(StandInServer::Options options);
    ~ServerCore();

    void start();
    void stop();
    std::string base(const std::string& service) const;

    Context context;
    ObjectStore objects;
    Accounts accounts;
    Library library;
    NoteServer notes;
    Translator translator;

    std::vector<LoggedRequest> requestLog() const;
    void clearRequestLog();
    void scriptFault(const std::string& path, const Fault& fault);
    void clearFaults();
    void releaseHeld();
    // Waits until `count` requests are held, up to a minute; false if they are not.
    bool waitForHeld(std::size_t count);
    int port() const { return boundPort; }

private:
    void serve(const httplib::Request& req, httplib::Response& res);
    HttpAnswer answer(const std::string& service, const std::string& path, const httplib::Request& req);
    HttpAnswer api(const std::string& path, const httplib::Request& req);
    HttpAnswer uploadBook(const httplib::Request& req);
    // The API's "sign": MD5 of the signing string, the body and the signing string.
    bool signedRight(const std::string& body, const std::string& sign) const;
    // Runs an API handler under the database lock and wraps its outcome in the envelope.
    HttpAnswer run(const std::function<ApiReply()>& handler);
    HttpAnswer faultAnswer(const std::string& service, const Fault& fault) const;
    void resource(const std::string& path, const httplib::Request& req, httplib::Response& res);
    std::optional<Fault> takeFault(const std::string& path);
    std::size_t record(LoggedRequest entry);
    void finish(std::size_t index, int status);
    // Waits up to `ms`; false when the server stops first.
    bool pause(int ms);
    // Waits for the next releaseHeld, up to a minute; false when the server stops first.
    bool hold();

    ApiRoutes routes;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int boundPort = 0;

    mutable std::mutex mutex;
    // Notified on stop, on releaseHeld and when a request is held.
    std::condition_variable stopping;
    bool stopped = false;
    std::uint64_t releases = 0;
    std::size_t held = 0;  // requests a Hold fault keeps waiting now
    std::map<std::string, Fault> faults;
    std::vector<LoggedRequest> log;
    std::size_t logOffset = 0;  // entries dropped from the front of a full log
};

}  // namespace standin
