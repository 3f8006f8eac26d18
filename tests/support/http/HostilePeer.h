#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A scripted HTTP peer on 127.0.0.1 (ephemeral port) that says exactly the
// bytes it is told, so tests can break what a well-behaved server never
// would: framing, lengths, headers, pacing. Every connection first has its
// request read (headers and a Content-Length body), then gets the script,
// then is closed. Connections are served one after the other.
//
// Bounded: a pause ends early when the peer stops or the client goes away,
// sending ends as soon as either happens, and the destructor stops and joins
// the peer's thread.
class HostilePeer {
public:
    // Send `bytes` `repeat` times, pausing `pauseMs` after each.
    struct Step {
        std::string bytes;
        std::size_t repeat = 1;
        int pauseMs = 0;
    };

    HostilePeer();
    ~HostilePeer();
    HostilePeer(const HostilePeer&) = delete;
    HostilePeer& operator=(const HostilePeer&) = delete;

    // "http://127.0.0.1:<port>" followed by the path.
    std::string url(const std::string& path) const;

    // What every following connection is sent.
    void script(std::vector<Step> steps);

    // Connections accepted so far, and the bytes the script got out to them.
    int connections() const;
    std::size_t bytesSent() const;

    // A gzip stream that inflates to `bytes` zero bytes.
    static std::string gzipOfZeros(std::size_t bytes);

private:
    void serve();
    void answer(int socket);
    bool pause(int socket, int ms);

    int listener = -1;
    int port = 0;
    std::thread thread;

    mutable std::mutex mutex;
    bool stopping = false;
    std::vector<Step> steps;
    int accepted = 0;
    std::size_t sent = 0;
};
