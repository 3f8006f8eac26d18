#pragma once

#include "standin/KitKeys.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace standin {

// Milliseconds since the epoch; tests give a clock they move by hand.
using Clock = std::function<std::int64_t()>;

// What a scripted path answers instead of its normal reply.
struct Fault {
    enum class Kind {
        Status,      // the service's failure envelope: API {"statusCode":code,"msg"}, note {"code","errMsg"}
        NonJson,     // an HTML page with HTTP 200
        NoData,      // success without "data" (API 900, note 200)
        Delay,       // the normal answer after delayMs (at most a minute; stop() ends the wait)
        Drop,        // the connection closes before a body is sent
        HttpStatus,  // HTTP status `code` with a short JSON error body
        Body,        // HTTP 200 with `message` as the whole body (a reply that lies)
        Hold,        // the normal answer once releaseHeld() is called (at most a minute; stop() ends the wait)
    };
    Kind kind = Kind::Status;
    int code = 0;
    std::string message;
    int delayMs = 0;
    int times = -1;  // how many requests it hits; -1: until cleared

    static Fault status(int code, const std::string& message, int times = -1);
    static Fault nonJson(int times = -1);
    static Fault noData(int times = -1);
    static Fault delay(int ms, int times = -1);
    static Fault drop(int times = -1);
    static Fault httpStatus(int status, int times = -1);
    static Fault body(const std::string& body, int times = -1);
    static Fault hold(int times = -1);
};

// One request as it arrived, in arrival order.
struct LoggedRequest {
    std::string service;  // "api", "note", "translate", "resource", "upload", "site", "test"
    std::string method;
    std::string path;     // below the service's base address, without the query
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;     // the first 64 KiB
    std::size_t bodySize = 0;
    int status = 0;       // HTTP status of the answer (0: dropped)
    std::int64_t time = 0;
};

struct SeededUser {
    std::int64_t uid = 0;
    std::string token;
    std::string phone;
};

struct BookSeed {
    std::int64_t categoryId = 0;  // 0: the user's default category
    std::string bookName;
    int fileType = 5;
    std::string bookPath;
    std::string md5FileName;
    std::string coverPath;
    std::string author;
    // For tests: the stored object the book's upload was confirmed with
    // (empty: not uploaded).
    std::string objectName;
};

struct UpgradeRecord {
    std::string appName = "Lumenary";
    std::string appUrl;
    std::string desc;
    std::string terminal = "UnKnow";
    std::string version = "v3.1.0";
    int upgradeType = 1;
    int upgradeNum = 47;  // a client whose number is lower is told there is a new version
    std::int64_t fileSize = 0;
};

class ServerCore;

// The stand-in for the maker's servers: API server, note server, translation
// service, resource host, cloud-storage upload host and web site, on one port of
// 127.0.0.1, each under a base address of its own. Everything lives in the data
// folder (an SQLite file and the stored objects), so a restart finds it again.
class StandInServer {
public:
    struct Options {
        std::string dataDir;  // created when missing
        int port = 0;         // 0: an ephemeral port
        Clock clock;          // unset: the system clock
        // Tests only: GET <test base>/sms?phone=... answers the pending SMS code
        // to anyone who asks.
        bool testEndpoints = false;
        // Each SMS code goes into the log file (mode 600), where the person at
        // the machine reads it: no SMS is sent. The program sets it.
        bool logCheckCodes = false;
        bool quiet = true;           // false: the server log also goes to stderr
        // Shared secrets, defaulting to what the application uses unset. The
        // kit's key pair and bucket are not among them: they are made on the
        // first start into the data folder (KitKeys).
        std::string signingString;   // API "sign" = md5(signingString + body + signingString)
        std::string noteAppId = "lumenary-reader";
        std::string noteAppKey = "lumenary-reader-key";
        std::string translateAppId = "71635298457610983";
        std::string translateKey = "Xv7Rq2Lm9Kp4Wz6Tn3Bc";
        std::int64_t defaultTotalSize = 1024LL * 1024 * 1024;  // cloud space of a new user
        int passwordIterations = 100000;                        // PBKDF2-SHA256
    };

    explicit StandInServer(Options options);
    ~StandInServer();  // stops
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    // Binds 127.0.0.1 and serves on a thread of its own; throws when it cannot.
    void start();
    // Stops serving and ends scripted delays early. Returns within a second,
    // unless a client is still sending a request (then at most its 5 s read time-out).
    void stop();

    int port() const;
    // The key pair and bucket the upload host accepts, and the file they are kept in.
    const KitKeys& kitKeys() const;
    std::string kitKeyFile() const;
    std::string apiBase() const;        // + "/api/..." and "/doc/..."
    std::string noteBase() const;       // + "/reader/bookmark/..."
    std::string translateBase() const;  // + "/api/trans/vip/translate"
    std::string resourceBase() const;   // ends in "/"; + the object name
    std::string uploadBase() const;     // the kit's upload host
    std::string siteBase() const;       // + "/books.html" and the other pages
    std::string testBase() const;       // only with testEndpoints

    std::vector<LoggedRequest> requestLog() const;
    void clearRequestLog();

    // `path` as the client appends it to its base address, e.g. "/api/book/v1/sync".
    void scriptFault(const std::string& path, const Fault& fault);
    void clearFaults();
    // Lets the requests a Hold fault keeps waiting now go on to their answers;
    // requests it catches later wait again.
    void releaseHeld();
    // Waits until `count` requests are held, up to a minute; false if they are not.
    bool waitForHeld(std::size_t count);

    // The last SMS code sent to the phone, when one is pending.
    std::optional<std::string> smsCode(const std::string& phone) const;

    // Direct set-up for tests, without requests.
    SeededUser createUser(const std::string& phone, const std::string& password,
                          const std::string& nickName = "reader");
    std::string issueToken(std::int64_t uid);
    std::int64_t defaultCategory(std::int64_t uid) const;
    std::int64_t createCategory(std::int64_t uid, const std::string& name, std::int64_t parentId = -1);
    std::int64_t createBook(std::int64_t uid, const BookSeed& book);
    // Over the content stored first under the name, unchecked.
    void storeObject(const std::string& name, const std::string& bytes);
    // The content stored first under the name (a map's: its latest).
    std::optional<std::string> objectBytes(const std::string& name) const;
    void setUpgrade(const UpgradeRecord& record);
    void addGlossaryEntry(const std::string& english, const std::string& chinese);

private:
    std::unique_ptr<ServerCore> core;
};

}  // namespace standin
