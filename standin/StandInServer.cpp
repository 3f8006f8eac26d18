/*
 * Forwards the public interface to one ServerCore, which holds the database context, the services,
 * the request log and the scripted faults. Log and fault calls pass straight through, while calls
 * that reach accounts, library or stored objects first take the database lock and keep it until
 * they return. That lets a test seed or inspect data while the server thread handles requests.
 */
#include "standin/StandInServer.h"

#include "standin/ServerCore.h"

#include <fstream>
#include <iterator>

namespace standin {

// These factories fill Fault by position: kind, code, message, delayMs, times. Reordering the
// struct's fields would silently change their meaning. For example, delay(500, 2) yields code 0,
// an empty message, delayMs 500 and times 2, and body() carries its text in message.
Fault Fault::status(int code, const std::string& message, int times) {
    return {Kind::Status, code, message, 0, times};
}
Fault Fault::nonJson(int times) { return {Kind::NonJson, 0, {}, 0, times}; }
Fault Fault::noData(int times) { return {Kind::NoData, 0, {}, 0, times}; }
Fault Fault::delay(int ms, int times) { return {Kind::Delay, 0, {}, ms, times}; }
Fault Fault::hold(int times) { return {Kind::Hold, 0, {}, 0, times}; }
Fault Fault::drop(int times) { return {Kind::Drop, 0, {}, 0, times}; }
Fault Fault::httpStatus(int status, int times) { return {Kind::HttpStatus, status, {}, 0, times}; }
Fault Fault::body(const std::string& body, int times) { return {Kind::Body, 0, body, 0, times}; }

// Only builds the core; port() stays 0 until start() has bound one.
StandInServer::StandInServer(Options options) : core(std::make_unique<ServerCore>(std::move(options))) {}

// Defaulted here, not in the header, because unique_ptr needs the complete ServerCore type to
// delete it.
StandInServer::~StandInServer() = default;

void StandInServer::start() { core->start(); }
void StandInServer::stop() { core->stop(); }

int StandInServer::port() const { return core->port(); }
// The reference points into the core, so it must not outlive this server.
const KitKeys& StandInServer::kitKeys() const { return core->context.kit; }
std::string StandInServer::kitKeyFile() const { return core->context.dataPath(KitKeys::FileName); }
std::string StandInServer::apiBase() const { return core->base("api"); }
std::string StandInServer::noteBase() const { return core->base("note"); }
std::string StandInServer::translateBase() const { return core->base("translate"); }
// The object name is appended directly to this base, hence the closing slash that the other bases
// lack.
std::string StandInServer::resourceBase() const { return core->base("resource") + "/"; }
std::string StandInServer::uploadBase() const { return core->base("upload"); }
std::string StandInServer::siteBase() const { return core->base("site"); }
std::string StandInServer::testBase() const { return core->base("test"); }

std::vector<LoggedRequest> StandInServer::requestLog() const { return core->requestLog(); }
void StandInServer::clearRequestLog() { core->clearRequestLog(); }
void StandInServer::scriptFault(const std::string& path, const Fault& fault) { core->scriptFault(path, fault); }
void StandInServer::clearFaults() { core->clearFaults(); }
void StandInServer::releaseHeld() { core->releaseHeld(); }
bool StandInServer::waitForHeld(std::size_t count) { return core->waitForHeld(count); }

std::optional<std::string> StandInServer::smsCode(const std::string& phone) const {
    // The lock is a local, so it is released only after the return value has been built.
    auto lock = core->context.db.lock();
    return core->accounts.smsCode(phone);
}

SeededUser StandInServer::createUser(const std::string& phone, const std::string& password,
                                     const std::string& nickName) {
    auto lock = core->context.db.lock();
    return core->accounts.createUser(phone, password, nickName);
}

std::string StandInServer::issueToken(std::int64_t uid) {
    auto lock = core->context.db.lock();
    return core->accounts.issueToken(uid, "user");
}

std::int64_t StandInServer::defaultCategory(std::int64_t uid) const {
    auto lock = core->context.db.lock();
    return core->library.defaultCategory(uid);
}

std::int64_t StandInServer::createCategory(std::int64_t uid, const std::string& name, std::int64_t parentId) {
    auto lock = core->context.db.lock();
    return core->library.createCategory(uid, name, parentId);
}

std::int64_t StandInServer::createBook(std::int64_t uid, const BookSeed& book) {
    auto lock = core->context.db.lock();
    return core->library.createBook(uid, book);
}

// Takes the name as given, whereas objectBytes refuses one that validName rejects; content stored
// under such a name could not be read back through it.
void StandInServer::storeObject(const std::string& name, const std::string& bytes) {
    auto lock = core->context.db.lock();
    core->objects.put(name, bytes);
}

std::optional<std::string> StandInServer::objectBytes(const std::string& name) const {
    // Rejects a malformed name before the lock is taken or the store is asked. An invalid name and
    // an unknown one both give nullopt.
    if (!ObjectStore::validName(name)) return std::nullopt;
    auto lock = core->context.db.lock();
    const auto info = core->objects.find(name);
    if (!info) return std::nullopt;
    // The file is read whole with the lock still held, so a storeObject call cannot replace the
    // content halfway through.
    std::ifstream in(info->file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void StandInServer::setUpgrade(const UpgradeRecord& record) {
    auto lock = core->context.db.lock();
    core->library.setUpgrade(record);
}

void StandInServer::addGlossaryEntry(const std::string& english, const std::string& chinese) {
    // No database lock here: the glossary lives in memory and the translator guards it with its
    // own mutex.
    core->translator.addEntry(english, chinese);
}

}  // namespace standin
