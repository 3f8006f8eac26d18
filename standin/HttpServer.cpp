#include "standin/HttpServer.h"

#include "standin/SocketStream.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>

namespace standin {

namespace {

std::uint64_t announcedLength(const httplib::Request& req) {
    return req.has_header("Content-Length") ? req.get_header_value<std::uint64_t>("Content-Length") : 0;
}

int milliseconds(time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); }

}  // namespace

HttpServer::HttpServer() {
    set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (!beyondLimit(announcedLength(req))) return HandlerResponse::Unhandled;
        res.status = 413;
        return HandlerResponse::Handled;
    });
}

bool HttpServer::beyondLimit(std::uint64_t announced) const { return announced > payload_max_length_; }

bool HttpServer::process_and_close_socket(socket_t sock) {
    bool served = false;
    if (requestArrives(sock)) {
        SocketStream stream(sock, milliseconds(read_timeout_sec_, read_timeout_usec_),
                            milliseconds(write_timeout_sec_, write_timeout_usec_));
        bool closed = false;
        std::uint64_t announced = 0;
        served = process_request(stream, true, closed,
                                 [&announced](httplib::Request& req) { announced = announcedLength(req); });
        if (beyondLimit(announced)) drain(stream, announced);
    }
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}

// A new connection's request may come as late as any read may, not within the
// idle time of a kept connection (a second): a client busy or held up between
// connecting and writing would otherwise be dropped unanswered. Looks in short
// slices so that stop() does not wait for the time-out.
bool HttpServer::requestArrives(socket_t sock) const {
    constexpr int SliceMs = 50;
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(milliseconds(read_timeout_sec_, read_timeout_usec_));
    while (svr_sock_ != INVALID_SOCKET) {
        pollfd entry{sock, POLLIN, 0};
        const int ready = ::poll(&entry, 1, SliceMs);
        if (ready > 0) return true;
        if ((ready < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= end) return false;
    }
    return false;
}

// Answered before its body was read: closing with the peer's bytes unread
// resets the connection, which can take the answer with it from a peer that
// reads only once it has sent all. Take what it was announced to send, each
// wait bounded by the read time-out.
void HttpServer::drain(SocketStream& stream, std::uint64_t announced) const {
    ::shutdown(stream.socket(), SHUT_WR);
    char sink[4096];
    while (announced > 0) {
        const ssize_t got = stream.read(sink, static_cast<std::size_t>(std::min<std::uint64_t>(announced, sizeof sink)));
        if (got <= 0) break;
        announced -= static_cast<std::uint64_t>(got);
    }
}

}  // namespace standin
