/*
 * Runs an httplib server on its own thread and answers GET and POST requests from a table of
 * replies keyed by path. A handler first turns the httplib request into its own record, then picks
 * the reply, checks the signature, stores the record, waits if told to, and fills the response.
 * Handlers run on pool threads while a test calls the public methods, so the reply table, the
 * received requests, the counters and the stop flag share one mutex. Stopping wakes waiting
 * handlers before the server thread is joined.
 */
#include "tests/support/http/LoopbackServer.h"

#include <httplib.h>
#include <openssl/evp.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>

namespace {

constexpr std::size_t kChunk = 64 * 1024;

// The unsigned char parameter matters: tolower is undefined for negative values other than EOF,
// which a plain char can hold.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

bool LoopbackServer::Request::hasHeader(const std::string& name) const {
    return headers.count(lower(name)) > 0;
}

// An absent header and an empty one both give an empty string; hasHeader tells them apart.
std::string LoopbackServer::Request::header(const std::string& name) const {
    auto it = headers.find(lower(name));
    return it == headers.end() ? std::string() : it->second;
}

LoopbackServer::LoopbackServer() : server(std::make_unique<httplib::Server>()) {
    // One request per connection keeps every client connection short-lived.
    server->set_keep_alive_max_count(1);
    server->set_read_timeout(10, 0);
    server->set_write_timeout(10, 0);
    // Each waiting reply occupies one worker, so at most 16 requests are handled at once and peak
    // cannot pass 16.
    server->new_task_queue = [] { return new httplib::ThreadPool(16); };

    auto begin = [this](const httplib::Request& req) {
        Request request;
        request.method = req.method;
        request.path = req.path;
        for (const auto& header : req.headers) request.headers.emplace(lower(header.first), header.second);
        std::lock_guard<std::mutex> lock(mutex);
        // The increment comes first, so the peak includes this request. Each call must be matched
        // by the decrement at the end of answer.
        peak = std::max(peak, ++active);
        return request;
    };

    auto answer = [this](Request request, httplib::Response& res) {
        const Reply reply = replyFor(request.path);
        bool signatureRequired = false;
        {
            // This scope must end before record, which locks the same non-recursive mutex.
            std::lock_guard<std::mutex> lock(mutex);
            // signatureValid stays false for a GET, a multipart POST or an unset signing string,
            // so a path in signedPaths answers those with the mismatch as well.
            if (!signingString.empty() && request.method == "POST" && request.parts.empty())
                request.signatureValid =
                    request.header("sign") == md5Hex(signingString + request.body + signingString);
            signatureRequired = signedPaths.count(request.path) > 0;
        }
        const bool signatureFailed = signatureRequired && !request.signatureValid;
        // Recorded before the waits, so a test can see a request whose reply is still held back.
        // The request is moved from here, so nothing below may read it.
        record(std::move(request));

        if (reply.neverAnswer) waitUnlessStopping(StallLimitMs);
        if (reply.delayMs > 0) waitUnlessStopping(reply.delayMs);

        if (signatureFailed) {
            // The failure is in the JSON only; the HTTP status stays 200.
            res.status = 200;
            res.set_content(R"({"statusCode":401,"msg":"sign mismatch"})", "application/json");
        } else if (reply.generatedBytes > 0) {
            res.status = reply.status;
            const std::size_t total = reply.generatedBytes;
            const std::size_t dropAfter = reply.dropAfter;
            // httplib calls the provider after this handler has returned, so the lambda shares
            // ownership of the body.
            auto body = std::make_shared<std::string>(generatedBody(total));
            if (reply.withLength) {
                res.set_content_provider(total, reply.contentType,
                                         [body, dropAfter](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                             // Returning false makes httplib drop the connection.
                                             // With total 200000 and dropAfter 100000 the calls
                                             // write 65536 and 34464 bytes, then fail here. The
                                             // check also keeps dropAfter - offset from wrapping.
                                             if (offset >= dropAfter) return false;
                                             const std::size_t n = std::min({length, kChunk, dropAfter - offset});
                                             return sink.write(body->data() + offset, n);
                                         });
            } else {
                res.set_chunked_content_provider(reply.contentType,
                                                 [body, total, dropAfter](std::size_t offset, httplib::DataSink& sink) {
                                                     // Tested before the end of the body: with dropAfter
                                                     // equal to total, all the data goes out but the
                                                     // closing chunk does not.
                                                     if (offset >= dropAfter) return false;
                                                     if (offset >= total) {
                                                         sink.done();
                                                         return true;
                                                     }
                                                     const std::size_t n = std::min({total - offset, kChunk, dropAfter - offset});
                                                     return sink.write(body->data() + offset, n);
                                                 });
            }
        } else {
            res.status = reply.status;
            res.set_content(reply.body, reply.contentType);
        }
        // Generated bodies are sent after this point, so active counts running handlers, not
        // downloads in progress.
        std::lock_guard<std::mutex> lock(mutex);
        --active;
    };

    server->Get(".*", [begin, answer](const httplib::Request& req, httplib::Response& res) {
        answer(begin(req), res);
    });
    server->Post(".*", [begin, answer](const httplib::Request& req, httplib::Response& res,
                                       const httplib::ContentReader& reader) {
        Request request = begin(req);
        if (req.is_multipart_form_data()) {
            reader(
                [&request](const httplib::MultipartFormData& part) {
                    request.parts.push_back({part.name, part.filename, part.content_type, std::string()});
                    return true;
                },
                [&request](const char* data, std::size_t length) {
                    // A part's content can arrive in several pieces, each belonging to the part
                    // announced last.
                    if (!request.parts.empty()) request.parts.back().content.append(data, length);
                    return true;
                });
        } else {
            reader([&request](const char* data, std::size_t length) {
                request.body.append(data, length);
                return true;
            });
        }
        answer(std::move(request), res);
    });

    // Binding before the thread starts means the port is known by the time url can be called.
    boundPort = server->bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server->listen_after_bind(); });
    // Bounded wait until the accept loop runs.
    for (int i = 0; i < 500 && !server->is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));

    // Bound but never listening: a connection attempt is refused at once.
    refusedSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose; getsockname then reads the choice back. Keeping the socket
    // open reserves that port.
    address.sin_port = 0;
    socklen_t size = sizeof(address);
    if (refusedSocket >= 0 && ::bind(refusedSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0
        && ::getsockname(refusedSocket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        refusedPort = ntohs(address.sin_port);
}

LoopbackServer::~LoopbackServer() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so a handler cannot miss the signal between testing the flag and
        // going to sleep. Without the wake-up, the join could last as long as a stalled reply.
        stopping = true;
    }
    stopSignal.notify_all();
    server->stop();
    if (thread.joinable()) thread.join();
    if (refusedSocket >= 0) ::close(refusedSocket);
}

std::string LoopbackServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(boundPort) + path;
}

std::string LoopbackServer::refusedUrl(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(refusedPort) + path;
}

void LoopbackServer::script(const std::string& path, const Reply& reply) {
    std::lock_guard<std::mutex> lock(mutex);
    replies[path] = reply;
}

void LoopbackServer::setSigningString(const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex);
    signingString = value;
}

void LoopbackServer::requireSignature(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    signedPaths[path] = true;
}

std::vector<LoopbackServer::Request> LoopbackServer::requests() const {
    std::lock_guard<std::mutex> lock(mutex);
    return received;
}

std::size_t LoopbackServer::requestCount() const {
    std::lock_guard<std::mutex> lock(mutex);
    return received.size();
}

int LoopbackServer::peakConcurrency() const {
    std::lock_guard<std::mutex> lock(mutex);
    return peak;
}

// A xorshift generator with a fixed seed, so a shorter body is a prefix of a longer one. The seed
// must not be zero, or every byte would be zero. The first step turns the state into 0x2B1F4D63,
// making the first byte 0x63.
std::string LoopbackServer::generatedBody(std::size_t bytes) {
    std::string body(bytes, '\0');
    std::uint32_t state = 2463534242u;
    for (std::size_t i = 0; i < bytes; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        body[i] = static_cast<char>(state & 0xff);
    }
    return body;
}

std::string LoopbackServer::md5Hex(const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char buffer[3];
    for (unsigned int i = 0; i < length; ++i) {
        // Two digits plus the terminator fill the buffer; the padding keeps 0x0a as "0a", so an
        // MD5 gives 32 characters.
        std::snprintf(buffer, sizeof(buffer), "%02x", digest[i]);
        hex += buffer;
    }
    return hex;
}

void LoopbackServer::record(Request request) {
    std::lock_guard<std::mutex> lock(mutex);
    received.push_back(std::move(request));
}

// Returns a copy, so a handler can use its reply without the lock while script replaces the entry.
LoopbackServer::Reply LoopbackServer::replyFor(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex);
    auto it = replies.find(path);
    if (it != replies.end()) return it->second;
    Reply missing;
    missing.status = 404;
    missing.body = "not found";
    missing.contentType = "text/plain";
    return missing;
}

// True means the server is stopping, false that the time ran out. The mutex is released during the
// wait, so other handlers carry on.
bool LoopbackServer::waitUnlessStopping(int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    return stopSignal.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping; });
}
