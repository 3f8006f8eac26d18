#pragma once

#include <httplib.h>

#include <cstdint>

namespace standin {

class SocketStream;

// The HTTP library's server, one request per connection (no idle connection
// holds a worker, so stop() is quick), that waits for a
// connection's request as long as for any read, and answers a
// request announcing a body beyond the payload limit as soon as its headers
// are in (status 413, for the error handler to word), rather than after
// reading the whole body: a slow sender would otherwise meet the read
// time-out first and lose the connection unanswered. Owns the pre-routing
// handler.
class HttpServer : public httplib::Server {
public:
    HttpServer();

private:
    bool process_and_close_socket(socket_t sock) override;
    bool requestArrives(socket_t sock) const;
    bool beyondLimit(std::uint64_t announced) const;
    void drain(SocketStream& stream, std::uint64_t announced) const;
};

}  // namespace standin
