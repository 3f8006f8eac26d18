/*
 * Carries bytes between a connected socket and the HTTP library, polling before it receives or
 * sends so that a silent peer makes the call fail with -1. Reads drain the buffer first and go to
 * the socket only once it is empty, while writes go straight out. The descriptor is used but not
 * closed here, so its owner must close it.
 */
#include "standin/SocketStream.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace standin {

namespace {

bool waitFor(socket_t sock, short events, int timeoutMs) {
    pollfd entry{sock, events, 0};
    int ready;
    do {
        ready = ::poll(&entry, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // A hang-up or socket error counts as ready, so the recv or send that follows reports it at
    // once.
    return ready > 0 && (entry.revents & (events | POLLHUP | POLLERR)) != 0;
}

void describe(const sockaddr_storage& address, std::string& ip, int& port) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.ss_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        ::inet_ntop(AF_INET, &v4.sin_addr, text, sizeof text);
        port = ntohs(v4.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& v6 = reinterpret_cast<const sockaddr_in6&>(address);
        ::inet_ntop(AF_INET6, &v6.sin6_addr, text, sizeof text);
        port = ntohs(v6.sin6_port);
    }
    // An address of another family leaves the text empty and the port as the caller set it.
    ip = text;
}

}  // namespace

SocketStream::SocketStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs)
    : sock(sock), readTimeoutMs(readTimeoutMs), writeTimeoutMs(writeTimeoutMs) {}

bool SocketStream::is_readable() const { return begin < end || waitFor(sock, POLLIN, readTimeoutMs); }

bool SocketStream::is_writable() const { return waitFor(sock, POLLOUT, writeTimeoutMs); }

ssize_t SocketStream::read(char* ptr, std::size_t size) {
    // If recv brings 100 bytes and the caller asks for 1, begin becomes 1 and the next 99
    // single-byte reads need no system call. A closed peer (0) or an error (-1) returns before the
    // indices change, so the buffer still counts as empty.
    if (begin == end) {
        if (!is_readable()) return -1;
        ssize_t got;
        do {
            got = ::recv(sock, buffer, sizeof buffer, 0);
        } while (got < 0 && errno == EINTR);
        if (got <= 0) return got;
        begin = 0;
        end = static_cast<std::size_t>(got);
    }
    const std::size_t count = std::min(size, end - begin);
    std::memcpy(ptr, buffer + begin, count);
    begin += count;
    return static_cast<ssize_t>(count);
}

ssize_t SocketStream::write(const char* ptr, std::size_t size) {
    if (!is_writable()) return -1;
    ssize_t sent;
    do {
        // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE and could end
        // the process. Fewer bytes than asked may go out; the count returned tells the caller what
        // remains.
        sent = ::send(sock, ptr, size, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent;
}

void SocketStream::get_remote_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) describe(address, ip, port);
}

void SocketStream::get_local_ip_and_port(std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0) describe(address, ip, port);
}

socket_t SocketStream::socket() const { return sock; }

}  // namespace standin
