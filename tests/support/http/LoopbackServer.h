#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// A real HTTP server on 127.0.0.1 with an ephemeral port, run on its own thread
// for the lifetime of the object. Tests script what each path answers and read
// back what arrived. Everything is bounded: a stalled reply waits at most
// `StallLimitMs` (or until the server stops), a download is finite, and the
// destructor stops and joins the server.
class LoopbackServer {
public:
    static constexpr int StallLimitMs = 60000;

    struct Part {
        std::string name;
        std::string filename;
        std::string contentType;
        std::string content;
    };

    struct Request {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> headers;  // names in lower case
        std::string body;                                  // empty for multipart
        std::vector<Part> parts;                           // multipart parts in order
        bool signatureValid = false;                       // against the signing string, when set

        bool hasHeader(const std::string& name) const;
        std::string header(const std::string& name) const;
    };

    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
        int delayMs = 0;           // wait before answering
        bool neverAnswer = false;  // hold the connection until the server stops
        // A deterministic body of this many bytes instead of `body`, sent in
        // chunks, with or without Content-Length; `dropAfter` closes the
        // connection once that many bytes are out.
        std::size_t generatedBytes = 0;
        bool withLength = true;
        std::size_t dropAfter = static_cast<std::size_t>(-1);
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return boundPort; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;
    // An address on 127.0.0.1 where nothing listens: connections are refused.
    std::string refusedUrl(const std::string& path) const;

    // What GET and POST on the path answer from now on (unscripted paths: 404).
    void script(const std::string& path, const Reply& reply);
    // With a signing string set, every POST is checked: its "sign" header must
    // be the lower-case hex MD5 of string + body + string. A path scripted with
    // requireSignature answers a failing check with statusCode 401.
    void setSigningString(const std::string& signingString);
    void requireSignature(const std::string& path);

    std::vector<Request> requests() const;
    std::size_t requestCount() const;
    // The most requests that were being handled at the same time.
    int peakConcurrency() const;

    // The deterministic download body of the given size.
    static std::string generatedBody(std::size_t bytes);
    static std::string md5Hex(const std::string& text);

private:
    void record(Request request);
    Reply replyFor(const std::string& path) const;
    bool waitUnlessStopping(int ms);

    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int boundPort = 0;
    int refusedSocket = -1;
    int refusedPort = 0;

    mutable std::mutex mutex;
    std::condition_variable stopSignal;
    bool stopping = false;
    std::map<std::string, Reply> replies;
    std::map<std::string, bool> signedPaths;
    std::string signingString;
    std::vector<Request> received;
    int active = 0;
    int peak = 0;
};
