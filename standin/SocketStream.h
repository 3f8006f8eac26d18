#pragma once

#include <httplib.h>

#include <cstddef>

namespace standin {

// An accepted connection as the HTTP library reads and writes it: each wait
// for the peer bounded, reads taken through a small buffer (request lines are
// read a byte at a time).
class SocketStream : public httplib::Stream {
public:
    SocketStream(socket_t sock, int readTimeoutMs, int writeTimeoutMs);

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, std::size_t size) override;
    ssize_t write(const char* ptr, std::size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override;

private:
    socket_t sock;
    int readTimeoutMs;
    int writeTimeoutMs;
    char buffer[4096];
    std::size_t begin = 0;
    std::size_t end = 0;
};

}  // namespace standin
