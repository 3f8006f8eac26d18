/*
 * Serves several services on one loopback port and tells them apart by the start of the path. A
 * request that reaches a handler goes through serve(), which logs it, applies a fault scripted for
 * its path, and then lets answer(), api() or resource() produce the reply. Work on stored data
 * runs under the database lock, while a separate mutex guards the request log, the faults and the
 * state of waiting requests. start() binds the port before its thread accepts clients, and stop()
 * wakes the waiting requests before it joins that thread.
 */
#include "standin/ServerCore.h"

#include "standin/ApiCodes.h"
#include "standin/ApiError.h"
#include "standin/HttpServer.h"
#include "standin/Crypto.h"
#include "standin/JsonDocument.h"
#include "standin/JsonWriter.h"
#include "standin/SitePages.h"

#include <cjson/cJSON.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>

namespace standin {

namespace {

// Base path of each service on the one port.
const std::map<std::string, std::string> kServices = {
    {"api", "/app"},          {"note", "/note"}, {"translate", "/translate"}, {"resource", "/resource"},
    {"upload", "/upload"},    {"site", "/site"}, {"test", "/test"},
};

// The envelope up to its closing brace.
std::string envelopeStart(int code, const std::string& message, const std::string& data) {
    // The message is quoted here, but data goes in as it is and must already be JSON text. An
    // empty data leaves the member out.
    std::string body = "{\"statusCode\":" + std::to_string(code) + ",\"msg\":" + JsonWriter::quote(message);
    if (!data.empty()) body.append(",\"data\":").append(data);
    return body;
}

// The HTTP status is 200 whatever the code, which travels only in the body. extra is appended raw
// after the other members, so a non-empty one has to bring its own leading comma.
HttpAnswer envelope(int code, const std::string& message, const std::string& data = {},
                    const std::string& extra = {}) {
    return {200, envelopeStart(code, message, data).append(extra).append("}")};
}

// Unlike envelope(), this puts the status on the HTTP level, for the services that have no
// envelope of their own.
HttpAnswer plainError(int status, const std::string& message) {
    JsonWriter json;
    json.beginObject().key("error").value(message).endObject();
    return {status, json.text()};
}

// A missing header and an empty one both come back as an empty string.
std::string header(const httplib::Request& req, const char* name) {
    return req.has_header(name) ? req.get_header_value(name) : std::string();
}

FormFields formFields(const httplib::Request& req) {
    FormFields fields;
    for (const auto& param : req.params) fields.emplace(param.first, param.second);
    return fields;
}

// The unsigned char parameter matters: std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

}  // namespace

// The route table is filled here, before start() can let a request in, and api() only looks paths
// up in it, so that lookup takes no lock.
ServerCore::ServerCore(StandInServer::Options options)
    : context(std::move(options)),
      objects(context),
      accounts(context),
      library(context, objects),
      notes(context),
      translator(context) {
    accounts.addRoutes(routes);
    library.addRoutes(routes);
    // dropStaleBlocks() needs the database locked by its caller.
    auto lock = context.db.lock();
    objects.dropStaleBlocks();
}

// A std::thread destroyed while still joinable ends the program, so the server is stopped first.
// This does nothing if it never started.
ServerCore::~ServerCore() { stop(); }

std::string ServerCore::base(const std::string& service) const {
    return "http://127.0.0.1:" + std::to_string(boundPort) + kServices.at(service);
}

// A second call while the server exists changes nothing. The order below matters: handlers and
// limits first, then the bind, then the resource base, and the accepting thread last.
void ServerCore::start() {
    if (server) return;
    server = std::make_unique<HttpServer>();
    server->set_read_timeout(5, 0);
    server->set_write_timeout(5, 0);
    server->set_payload_max_length(MaxBody);
    server->new_task_queue = [] { return new httplib::ThreadPool(Threads); };
    // The library listens with the backlog of 5 it was built with. A burst of
    // clients fills that queue while the accept thread waits for the CPU; the
    // kernel then answers further handshakes with SYN cookies and drops their
    // last step, and the client's next segment, which no cookie matches, is
    // reset: a request lost unanswered. Keep the listening socket to widen its
    // queue once bound.
    socket_t listening = INVALID_SOCKET;
    // Setting this callback replaces the library's default one, so the defaults are applied by
    // hand. It runs while the socket is made during the bind below, when the captured local is
    // still alive.
    server->set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        listening = sock;
    });
    const auto handler = [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); };
    server->Get(".*", handler);
    // The note server's forms may be large (a push of every unsent mark), past
    // the 8 KiB the library allows a form it parses itself: read them here,
    // under the bound of every body.
    server->Post("/note/.*", httplib::Server::HandlerWithContentReader(
                                 [this](const httplib::Request& req, httplib::Response& res,
                                        const httplib::ContentReader& read) {
                                     // The request arrives const and without its body, so a copy
                                     // is made that can take the body and the parsed fields.
                                     httplib::Request whole = req;
                                     read([&whole](const char* data, std::size_t size) {
                                         whole.body.append(data, size);
                                         // Returning false makes the library stop reading once the
                                         // body has grown past the bound.
                                         return whole.body.size() <= MaxBody;
                                     });
                                     // The library parses no form for a handler that reads the
                                     // content itself; without this step formFields() would find
                                     // no body fields.
                                     httplib::detail::parse_query_text(whole.body, whole.params);
                                     serve(whole, res);
                                 }));
    // Handlers with a content reader are tried before these, so a POST under /note/ does not get
    // here.
    server->Post(".*", handler);
    server->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
        // An answer that already has a body was written by serve() or the exception handler and is
        // kept as it is.
        if (!res.body.empty() || res.status == 0) return httplib::Server::HandlerResponse::Unhandled;
        // Refused before a handler ran (a body too large, a bad request line):
        // still the protocol's envelope.
        const bool isApi = req.path.rfind("/app/", 0) == 0;
        const bool isNote = req.path.rfind("/note/", 0) == 0;
        const std::string message = res.status == 413 ? "请求过大" : "请求错误";
        const HttpAnswer answer = isApi    ? envelope(res.status, message)
                                  : isNote ? NoteServer::failure(res.status, message)
                                           : plainError(res.status, message);
        // These two protocols carry the failure in the body. A body too large for /app/x is thus
        // answered with HTTP 200 and "statusCode":413, while the same failure under /upload/ stays
        // HTTP 413.
        if (isApi || isNote) res.status = 200;
        res.set_content(answer.body, answer.contentType.c_str());
        return httplib::Server::HandlerResponse::Handled;
    }));
    // An ApiError thrown by an API handler has already become an envelope in run(); what arrives
    // here is other failures. Their text goes to the log, and the client gets only a general
    // message.
    server->set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            context.log(std::string("request failed: ") + e.what());
        } catch (...) {
            context.log("request failed");
        }
        res.status = 500;
        res.set_content(plainError(500, "服务器错误").body, "application/json");
    });
    // Port 0 takes any free port, and the chosen number is returned. bind_to_port only tells
    // success or failure, so its result is turned into the configured port or -1 to let one check
    // cover both ways.
    boundPort = context.options.port == 0 ? server->bind_to_any_port("127.0.0.1")
                                          : (server->bind_to_port("127.0.0.1", context.options.port)
                                                 ? context.options.port
                                                 : -1);
    // Listening again on a listening socket only changes its backlog (the kernel caps it).
    if (boundPort <= 0 || ::listen(listening, SOMAXCONN) != 0) {
        // Without the reset, a later start() would take the failed server for a running one and
        // return at once.
        server.reset();
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(context.options.port));
    }
    // Built from the bound port, so it has to follow the bind, and it is set before the thread
    // accepts a request that might use it.
    context.resourceBase = base("resource") + "/";
    {
        std::lock_guard<std::mutex> lock(mutex);
        // After an earlier stop() the flag is still set, and pause() and hold() would refuse to
        // wait.
        stopped = false;
    }
    // listen_after_bind() blocks until the server is stopped, hence its own thread.
    thread = std::thread([this] { server->listen_after_bind(); });
    // stop() only reaches a server that runs: wait for its accept loop.
    while (!server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    context.log("serving on 127.0.0.1:" + std::to_string(boundPort));
}

// Waiting requests are told first, or the join could last until their delays run out. The server
// object is destroyed only after the join, because the thread is still using it until then.
void ServerCore::stop() {
    if (!server) return;
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Changed under the mutex, so a request that is just about to wait cannot miss the
        // notification.
        stopped = true;
    }
    stopping.notify_all();
    server->stop();
    if (thread.joinable()) thread.join();
    server.reset();
}

// Returns true when the whole delay has passed and false when the server is stopping. A delay
// above MaxDelayMs is cut to it.
bool ServerCore::pause(int ms) {
    std::unique_lock<std::mutex> lock(mutex);
    return !stopping.wait_for(lock, std::chrono::milliseconds(std::min(ms, MaxDelayMs)), [this] { return stopped; });
}

// Waits for a release that comes after the request's arrival. If releases is 2 on arrival,
// releaseHeld() makes it 3 and frees this request; one that arrives later reads 3 and waits for 4.
// A plain flag would let later requests straight through.
bool ServerCore::hold() {
    std::unique_lock<std::mutex> lock(mutex);
    const std::uint64_t arrived = releases;
    ++held;
    // waitForHeld() sleeps on the same condition variable and has to see the new count.
    stopping.notify_all();
    // With no release within MaxDelayMs the request goes on as if released; only a stop makes the
    // result false.
    stopping.wait_for(lock, std::chrono::milliseconds(MaxDelayMs), [&] { return stopped || releases != arrived; });
    --held;
    return !stopped;
}

// Lets a caller be sure that requests are waiting before it calls releaseHeld(), since a release
// made earlier does not free them. Returns false if the count is not reached within MaxDelayMs.
bool ServerCore::waitForHeld(std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex);
    return stopping.wait_for(lock, std::chrono::milliseconds(MaxDelayMs), [&] { return held >= count; });
}

void ServerCore::releaseHeld() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++releases;
    }
    stopping.notify_all();
}

// Returns a running number, not a position in the vector, so it stays valid when old entries are
// dropped. With logOffset 3 and 10 entries after the push, the result is 12.
std::size_t ServerCore::record(LoggedRequest entry) {
    std::lock_guard<std::mutex> lock(mutex);
    if (log.size() >= MaxLogEntries) {
        log.erase(log.begin());
        ++logOffset;
    }
    log.push_back(std::move(entry));
    return logOffset + log.size() - 1;
}

// With logOffset 3, number 12 means slot 9, while number 2 belongs to a dropped entry and is
// ignored. The first comparison also keeps the unsigned subtraction from wrapping.
void ServerCore::finish(std::size_t index, int status) {
    std::lock_guard<std::mutex> lock(mutex);
    if (index >= logOffset && index - logOffset < log.size()) log[index - logOffset].status = status;
}

std::vector<LoggedRequest> ServerCore::requestLog() const {
    std::lock_guard<std::mutex> lock(mutex);
    return log;
}

void ServerCore::clearRequestLog() {
    std::lock_guard<std::mutex> lock(mutex);
    // The numbers move on past the cleared entries, so a request still being served cannot write
    // its status into a newer entry.
    logOffset += log.size();
    log.clear();
}

// Replaces a fault already set for the path. The path is the one left after the service prefix, so
// "/x" matches in whichever service is asked for it first.
void ServerCore::scriptFault(const std::string& path, const Fault& fault) {
    std::lock_guard<std::mutex> lock(mutex);
    faults[path] = fault;
}

void ServerCore::clearFaults() {
    std::lock_guard<std::mutex> lock(mutex);
    faults.clear();
}

// A positive times counts down and the fault goes with its last use: with 2, two requests get it
// and the third does not. With 0 it stays until cleared or replaced.
std::optional<Fault> ServerCore::takeFault(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = faults.find(path);
    if (it == faults.end()) return std::nullopt;
    // Copied before the erase below, which destroys the stored fault.
    Fault fault = it->second;
    if (it->second.times > 0 && --it->second.times == 0) faults.erase(it);
    return fault;
}

// Delay, Hold and Drop are dealt with in serve() and do not come here. Status puts its code in the
// service's own envelope, while HttpStatus sets the real HTTP status.
HttpAnswer ServerCore::faultAnswer(const std::string& service, const Fault& fault) const {
    switch (fault.kind) {
    case Fault::Kind::Status:
        return service == "note" ? NoteServer::failure(fault.code, fault.message) : envelope(fault.code, fault.message);
    case Fault::Kind::NonJson:
        return {200, "<html><body>502 Bad Gateway</body></html>", "text/html"};
    case Fault::Kind::NoData:
        return service == "note" ? HttpAnswer{200, "{\"code\":200,\"errMsg\":\"\"}"} : envelope(api::Success, "成功");
    case Fault::Kind::HttpStatus:
        return plainError(fault.code, "scripted failure");
    case Fault::Kind::Body:
        return {200, fault.message, "application/json"};
    default:
        return {};
    }
}

void ServerCore::serve(const httplib::Request& req, httplib::Response& res) {
    std::string service;
    std::string path;
    for (const auto& entry : kServices) {
        const std::string& prefix = entry.second;
        // The prefix has to end at a slash or at the end of the path: "/app/x" becomes service
        // "api" with path "/x", while "/apple" matches nothing.
        if (req.path.compare(0, prefix.size(), prefix) == 0
            && (req.path.size() == prefix.size() || req.path[prefix.size()] == '/')) {
            service = entry.first;
            path = req.path.substr(prefix.size());
        }
    }
    LoggedRequest entry;
    entry.service = service.empty() ? "unknown" : service;
    entry.method = req.method;
    entry.path = service.empty() ? req.path : path;
    for (const auto& h : req.headers) entry.headers[lower(h.first)] = h.second;
    // Only the first LoggedBody bytes are kept; bodySize still tells the full length.
    entry.body = req.body.substr(0, LoggedBody);
    entry.bodySize = req.body.size();
    entry.time = context.now();
    // Logged before any fault is applied, so a request that is being held already shows in the
    // log. Its status is filled in by finish().
    const std::size_t index = record(std::move(entry));

    const std::optional<Fault> fault = service.empty() ? std::nullopt : takeFault(path);
    // These two only put the answer off. After the wait the request is served as if there were no
    // fault, whereas other kinds replace the answer.
    const bool waits = fault && (fault->kind == Fault::Kind::Delay || fault->kind == Fault::Kind::Hold);
    // A false result means that the server is stopping.
    if (waits && !(fault->kind == Fault::Kind::Hold ? hold() : pause(fault->delayMs))) {
        res.status = 503;
        finish(index, res.status);
        return;
    }
    if (fault && fault->kind == Fault::Kind::Drop) {
        // Headers promise a body that never comes: the client sees the connection close.
        res.set_content_provider(1, "application/json", [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        // The log shows status 0, as the client gets no complete answer.
        finish(index, 0);
        return;
    }
    // resource() writes into the response itself because it streams a file. Other methods fall
    // through to answer(), which replies 404, and a replacing fault is handled below.
    if (service == "resource" && (!fault || waits) && req.method == "GET") {
        resource(path, req, res);
        finish(index, res.status);
        return;
    }
    HttpAnswer result = fault && !waits ? faultAnswer(service, *fault)
                              : service.empty() ? plainError(404, "no such service")
                                                : answer(service, path, req);
    res.status = result.status;
    if (result.pieces.empty()) {
        res.set_content(result.body, result.contentType.c_str());
        finish(index, res.status);
        return;
    }
    // The logged status is the one chosen here; it does not tell whether the whole body was
    // delivered.
    finish(index, res.status);
    // Piece by piece, each let go once sent: the body is never copied whole.
    // The database lock the pieces were made under has ended with the handler.
    auto pieces = std::make_shared<std::vector<std::string>>(std::move(result.pieces));
    res.set_chunked_content_provider(
        result.contentType, [pieces, next = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
            // Moving the text out of the vector frees its memory when this call ends. Index 0
            // exists because an empty list was answered above.
            const std::string piece = std::move((*pieces)[next]);
            if (!sink.write(piece.data(), piece.size())) return false;
            if (++next == pieces->size()) sink.done();
            return true;
        });
}

// The database lock is taken branch by branch: note, upload and test requests hold it while they
// are handled, API calls get it in run(), and site pages and translations are made without it
// here.
HttpAnswer ServerCore::answer(const std::string& service, const std::string& path, const httplib::Request& req) {
    if (service == "api") return api(path, req);
    if (service == "site") return SitePages::page(path, req.get_param_value("type"));
    if (service == "translate") {
        if (req.method != "POST" || path != "/api/trans/vip/translate") return plainError(404, "no such path");
        return translator.translate(formFields(req));
    }
    if (service == "note") {
        if (req.method != "POST") return NoteServer::failure(404, "接口不存在");
        auto lock = context.db.lock();
        return notes.handle(path, formFields(req), header(req, "token"));
    }
    if (service == "upload" && req.method == "POST") {
        const std::string authorization = header(req, "Authorization");
        auto lock = context.db.lock();
        // "/mkblk/<size>" and "/mkfile/<size>/key/<base64url key>"
        if (path.rfind("/mkblk/", 0) == 0) return objects.makeBlock(authorization, path.substr(7), req.body);
        if (path.rfind("/mkfile/", 0) == 0) {
            // For "/mkfile/120/key/YWJj" the rest is "120/key/YWJj", which splits into size text
            // "120" and key "YWJj". Without "/key/" the request ends in the 404 below.
            const std::string rest = path.substr(8);
            const auto keyAt = rest.find("/key/");
            if (keyAt != std::string::npos)
                return objects.makeFile(authorization, rest.substr(0, keyAt), rest.substr(keyAt + 5), req.body);
        }
        return plainError(404, "no such path");
    }
    // With the option off, the path gets the same 404 as an unknown one.
    if (service == "test" && context.options.testEndpoints && path == "/sms") {
        auto lock = context.db.lock();
        const auto code = accounts.smsCode(req.get_param_value("phone"));
        if (!code) return plainError(404, "no pending code");
        JsonWriter json;
        json.beginObject().key("phone").value(req.get_param_value("phone")).key("code").value(*code).endObject();
        return {200, json.text()};
    }
    return plainError(404, "no such path");
}

// The checks run from cheap to costly, and the sign is compared over the raw body before any JSON
// is parsed.
HttpAnswer ServerCore::api(const std::string& path, const httplib::Request& req) {
    // A book upload is a multipart form, so it is taken out before the size limit and the
    // whole-body sign check, neither of which fits it.
    if (path == "/doc/upload/book" && req.method == "POST" && req.is_multipart_form_data()) return uploadBook(req);
    const auto route = routes.find(path);
    if (req.method != "POST" || route == routes.end()) return envelope(api::UnknownPath, "接口不存在");
    if (req.body.size() > MaxApiBody) return envelope(api::TooLarge, "请求过大");
    if (!signedRight(req.body, header(req, "sign"))) return envelope(api::BadSign, "签名错误");
    JsonDocument document(req.body);
    if (!document.ok() || !cJSON_IsObject(document.get())) return envelope(api::BadInput, "参数错误");
    // A missing param is accepted; one of another type is refused.
    const cJSON* param = JsonDocument::member(document.get(), "param");
    if (param && !cJSON_IsObject(param)) return envelope(api::BadInput, "参数错误: param");

    // The call is given a pointer into document, which stays alive until run() has returned.
    ApiCall call(context, document.get(), header(req, "token"));
    return run([&] { return route->second(call); });
}

// The digest covers the signing string, the exact body bytes and the signing string again, so even
// a change of white space in the JSON breaks the sign.
bool ServerCore::signedRight(const std::string& body, const std::string& sign) const {
    const std::string& signing = context.options.signingString;
    return crypto::equalConstantTime(sign, crypto::md5Hex(signing + body + signing));
}

// Runs the handler and builds its answer under one database lock. An ApiError becomes an envelope
// with its code; any other exception passes on to the server's exception handler.
HttpAnswer ServerCore::run(const std::function<ApiReply()>& handler) {
    auto lock = context.db.lock();
    try {
        ApiReply reply = handler();
        if (reply.dataPieces.empty()) return envelope(api::Success, "成功", reply.data, reply.extraMembers);
        HttpAnswer answer{200, {}};
        answer.pieces = std::move(reply.dataPieces);
        // The pieces must join into one JSON object. Data pieces "[1," and "2]" are framed by an
        // opening that ends in "data": and a last piece with the extra members and the closing
        // brace. reply.data is not used in this case.
        answer.pieces.insert(answer.pieces.begin(), envelopeStart(api::Success, "成功", {}) + ",\"data\":");
        answer.pieces.push_back(reply.extraMembers + "}");
        return answer;
    } catch (const ApiError& error) {
        return envelope(error.code, error.what());
    }
}

HttpAnswer ServerCore::uploadBook(const httplib::Request& req) {
    // Text fields come as parts and again as headers; the sign covers the envelope in "data".
    const auto part = [&](const char* name) {
        // A multipart part wins over a header of the same name.
        return req.has_file(name) ? req.get_file_value(name).content : header(req, name);
    };
    const std::string data = part("data");
    if (!signedRight(data, part("sign"))) return envelope(api::BadSign, "签名错误");
    JsonDocument document(data);
    if (!document.ok() || !cJSON_IsObject(document.get()) || !req.has_file("bookFile"))
        return envelope(api::BadInput, "参数错误");
    const auto& file = req.get_file_value("bookFile");
    ApiCall call(context, document.get(), part("token"));
    // The captured references are fine here because run() calls the handler before it returns.
    return run([&] { return library.uploadBook(call, file.filename, file.content); });
}

void ServerCore::resource(const std::string& path, const httplib::Request& req, httplib::Response& res) {
    // Drops the leading slash. The test is needed because substr(1) on an empty string throws.
    const std::string name = path.empty() ? path : path.substr(1);
    if (!ObjectStore::validName(name)) {
        res.status = 400;
        res.set_content(plainError(400, "bad object name").body, "application/json");
        return;
    }
    std::optional<ObjectStore::Info> info;
    {
        // The lock covers only the decision and ends before the file is sent, so a slow download
        // does not block the database.
        auto lock = context.db.lock();
        info = library.mayDownload(name, header(req, "token"),
                                   [&req](const char* key) { return req.get_param_value(key); });
    }
    if (!info) {
        // The same answer whether or not the object exists: names are not probed.
        res.status = 403;
        res.set_content(plainError(403, "no access to this object").body, "application/json");
        return;
    }
    // The handler returns before the body is sent; the shared pointer held by the provider keeps
    // the file open until then.
    auto file = std::make_shared<std::ifstream>(info->file, std::ios::binary);
    if (!*file) {
        res.status = 404;
        res.set_content(plainError(404, "no such object").body, "application/json");
        return;
    }
    // Streamed in pieces: a large book never sits in memory whole.
    res.set_content_provider(static_cast<std::size_t>(info->size), "application/octet-stream",
                             [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 char buffer[64 * 1024];
                                 // The library says where the next piece starts, so the position
                                 // is set anew on each call.
                                 file->seekg(static_cast<std::streamoff>(offset));
                                 // Bounded by the buffer and by what is still wanted: a full
                                 // download of 150,000 bytes goes out as 65,536, 65,536 and
                                 // 18,928.
                                 file->read(buffer, static_cast<std::streamsize>(std::min(length, sizeof buffer)));
                                 const std::streamsize got = file->gcount();
                                 // Nothing could be read although more was promised, as when the
                                 // file is shorter than the recorded size; false ends the
                                 // transfer.
                                 if (got <= 0) return false;
                                 sink.write(buffer, static_cast<std::size_t>(got));
                                 return true;
                             });
}

}  // namespace standin
