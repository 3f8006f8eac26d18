#include "tests/support/http/HostilePeer.h"

#include <zlib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace {

// A request bigger than this is not one the tests send.
constexpr std::size_t kMaxRequest = 1 << 20;

}  // namespace

HostilePeer::HostilePeer() {
    listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
        || ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        std::abort();
    port = ntohs(address.sin_port);
    thread = std::thread([this] { serve(); });
}

HostilePeer::~HostilePeer() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    ::shutdown(listener, SHUT_RDWR);
    thread.join();
    ::close(listener);
}

std::string HostilePeer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
}

void HostilePeer::script(std::vector<Step> newSteps) {
    std::lock_guard<std::mutex> lock(mutex);
    steps = std::move(newSteps);
}

int HostilePeer::connections() const {
    std::lock_guard<std::mutex> lock(mutex);
    return accepted;
}

std::size_t HostilePeer::bytesSent() const {
    std::lock_guard<std::mutex> lock(mutex);
    return sent;
}

std::string HostilePeer::gzipOfZeros(std::size_t bytes) {
    z_stream stream{};
    // 16 + window bits: a gzip wrapper.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + 15, 9, Z_DEFAULT_STRATEGY);
    const std::string zeros(64 * 1024, '\0');
    std::string out;
    char buffer[64 * 1024];
    std::size_t left = bytes;
    int flush = Z_NO_FLUSH;
    do {
        const std::size_t n = std::min(left, zeros.size());
        left -= n;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(n);
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof(buffer);
            deflate(&stream, flush);
            out.append(buffer, sizeof(buffer) - stream.avail_out);
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return out;
}

void HostilePeer::serve() {
    for (;;) {
        const int socket = ::accept(listener, nullptr, nullptr);
        if (socket < 0) return;  // shut down
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) {
                ::close(socket);
                return;
            }
            ++accepted;
        }
        // Sends give up now and then to look whether the peer is stopping.
        timeval sendTimeout{0, 200 * 1000};
        ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof(sendTimeout));
        answer(socket);
        bool stopped;
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = stopping;
        }
        if (stopped) {
            // Cut off, not closed in order: the system would go on delivering
            // what the send buffer holds (megabytes once it has grown) to a
            // client that reads slowly, long after the peer has gone.
            const linger reset{1, 0};
            ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        } else {
            ::shutdown(socket, SHUT_RDWR);
        }
        ::close(socket);
    }
}

void HostilePeer::answer(int socket) {
    // The request: headers, then as many body bytes as its Content-Length says.
    std::string request;
    std::size_t need = std::string::npos;
    char buffer[16 * 1024];
    while (request.size() < kMaxRequest && (need == std::string::npos || request.size() < need)) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, 100) == 0) {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return;
            continue;
        }
        const ssize_t n = ::recv(socket, buffer, sizeof(buffer), 0);
        if (n <= 0) return;
        request.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = request.find("\r\n\r\n");
        if (need == std::string::npos && end != std::string::npos) {
            std::size_t length = 0;
            std::size_t at = request.find("\r\nContent-Length:");
            if (at == std::string::npos) at = request.find("\r\ncontent-length:");
            if (at != std::string::npos && at < end) length = std::strtoul(request.c_str() + at + 17, nullptr, 10);
            need = end + 4 + length;
        }
    }

    std::vector<Step> script;
    {
        std::lock_guard<std::mutex> lock(mutex);
        script = steps;
    }
    for (const Step& step : script) {
        for (std::size_t i = 0; i < step.repeat; ++i) {
            std::size_t offset = 0;
            while (offset < step.bytes.size()) {
                const ssize_t n = ::send(socket, step.bytes.data() + offset, step.bytes.size() - offset, MSG_NOSIGNAL);
                if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    // The client reads nothing just now: wait for it unless stopping.
                    std::lock_guard<std::mutex> lock(mutex);
                    if (stopping) return;
                    continue;
                }
                if (n <= 0) return;  // the client went away
                offset += static_cast<std::size_t>(n);
                std::lock_guard<std::mutex> lock(mutex);
                sent += static_cast<std::size_t>(n);
                // A client that reads on and on would otherwise hold the
                // stopping peer until the whole script is out.
                if (stopping) return;
            }
            if (step.pauseMs > 0 && !pause(socket, step.pauseMs)) return;
        }
    }
}

bool HostilePeer::pause(int socket, int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (left <= 0) return true;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (stopping) return false;
        }
        // A client that has given up closes its end: stop pausing for it.
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 50))) > 0) {
            char byte;
            if (::recv(socket, &byte, 1, MSG_PEEK) <= 0) return false;
        }
    }
}
