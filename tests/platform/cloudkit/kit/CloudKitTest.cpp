/*
 * Uploads files through the kit's C interface to a server running in the same process, or to a
 * scripted peer, and checks the returned code against what the host received. The fixture gives a
 * test a fresh server, a clock it can move and a block size of one MiB; put() builds a client,
 * hooks up the Receiver callbacks and runs one blocking upload. Afterwards the server's request
 * log and stored objects show what arrived, and Receiver shows what the kit reported on the way.
 * Global start-up is shared by the whole suite, so a test that shuts the kit down has to start it
 * again.
 */
#include "platform/cloudkit/CloudKit.h"
#include "platform/cloudkit/CloudKitTesting.h"
#include "standin/Crypto.h"
#include "standin/StandInServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/http/HostilePeer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the kit told the receiver, and the progress as the application adds it
// up: a finished block adds its size, a block in progress adds what is done.
struct Receiver {
    struct Call {
        int block;
        int size;
        unsigned offset;
    };
    std::vector<Call> notifications;
    std::vector<std::int64_t> progress;
    std::vector<Qiniu_Error> errors;
    // Bytes of finished blocks so far; a report from within a block leaves it unchanged.
    std::int64_t running = 0;

    static int notify(void* self, int block, int size, Qiniu_Rio_BlkputRet* ret) {
        auto* r = static_cast<Receiver*>(self);
        r->notifications.push_back({block, size, ret->offset});
        // A block is finished when its offset reaches its size. For blocks of 1048576, 1048576 and
        // 1000 bytes the finishing reports push 1048576, 2097152 and 2098152; a report at offset
        // 500 of the last block pushes 2097652 and leaves the running sum alone.
        if (static_cast<int>(ret->offset) == size) {
            r->running += size;
            r->progress.push_back(r->running);
        } else {
            r->progress.push_back(r->running + ret->offset);
        }
        return 0;
    }
    // The record is copied, but its message is still a pointer, so the tests read just the number
    // of errors and their code.
    static int notifyErr(void* self, int, int, Qiniu_Error err) {
        static_cast<Receiver*>(self)->errors.push_back(err);
        return 0;
    }
};

class CloudKitTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Qiniu_Global_Init(-1); }
    static void TearDownTestSuite() { Qiniu_Global_Cleanup(); }

    void SetUp() override {
        options.dataDir = dir.path() + "/data";
        // The server's clock starts at the real time in milliseconds, so freshly signed tokens are
        // valid until a test moves it. The value is atomic because the server may ask for the time
        // while a test changes it.
        now = std::chrono::duration_cast<std::chrono::milliseconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
        options.clock = [this] { return now.load(); };
        server = std::make_unique<standin::StandInServer>(options);
        server->start();
        // mac holds bare pointers into the server's key strings, so those strings have to stay
        // alive for as long as puts are signed with it.
        mac = {server->kitKeys().accessKey.c_str(), server->kitKeys().secretKey.c_str()};
        CloudKit_SetBlockSize(BlockSize);
    }
    void TearDown() override {
        server->stop();
        // Both settings belong to the kit rather than to a client, so without this a one-second
        // stall limit would carry over into the next test.
        CloudKit_SetBlockSize(0);
        CloudKit_SetLowSpeedTime(0);
    }

    static std::string content(std::size_t size) {
        std::string bytes(size, '\0');
        // The i / 7 term keeps the pattern from repeating every 256 bytes. The first bytes of the
        // first three blocks are 0, 36 and 73, so blocks stored twice or in the wrong order show
        // up in a comparison.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xff);
        return bytes;
    }

    std::string token(const char* scope = nullptr, Qiniu_Mac* keys = nullptr) {
        Qiniu_RS_PutPolicy policy{};
        // The policy keeps a pointer to this text, so the copy has to live until the token is
        // made.
        const std::string bucket = server->kitKeys().bucket;
        policy.scope = scope ? scope : bucket.c_str();
        char* text = Qiniu_RS_PutPolicy_Token(&policy, keys ? keys : &mac);
        // Copied before the kit's buffer is freed; a null result becomes an empty token.
        std::string result = text ? text : "";
        Qiniu_Free(text);
        return result;
    }

    Qiniu_Error put(const std::string& uptoken, const std::string& key, const std::string& file,
                    std::string* hash = nullptr, int tryTimes = 0) {
        Qiniu_Client client;
        Qiniu_Use_Zone_Huabei(1);
        Qiniu_Client_InitMacAuth(&client, 1024, &mac);
        Qiniu_Client_SetTimeout(&client, timeoutMs);
        Qiniu_Rio_PutExtra extra{};
        extra.notifyRecvr = &receiver;
        extra.notify = Receiver::notify;
        extra.notifyErr = Receiver::notifyErr;
        extra.tryTimes = tryTimes;
        // extra.upHost points into this string, which therefore has to outlive the call to
        // Qiniu_Rio_PutFile. An empty upHost member means the fixture's own server.
        const std::string host = upHost.empty() ? server->uploadBase() : upHost;
        extra.upHost = host.c_str();
        Qiniu_Io_PutRet ret;
        Qiniu_Error err = Qiniu_Rio_PutFile(&client, &ret, uptoken.c_str(), key.c_str(), file.c_str(), &extra);
        if (hash && ret.hash) *hash = ret.hash;
        // The message is saved before the client is cleaned up, and the returned record is pointed
        // at the saved copy. It is good until the next put() overwrites lastMessage, so read it
        // before uploading again.
        lastMessage = err.message ? err.message : "";
        err.message = lastMessage.c_str();
        Qiniu_Client_Cleanup(&client);
        return err;
    }

    std::size_t requestsTo(const std::string& prefix) const {
        std::size_t count = 0;
        // rfind with position 0 can match at the start only, which makes it a prefix test. The
        // prefix "/" therefore counts all requests whose path starts with a slash.
        for (const auto& request : server->requestLog())
            if (request.path.rfind(prefix, 0) == 0) ++count;
        return count;
    }

    static constexpr int BlockSize = 1024 * 1024;
    // A map's name: its content is not promised by the name, so any bytes go under it.
    const std::string key = "7_1700000000000.mindz";
    // Members are destroyed in reverse order: the server goes before the clock value its options
    // refer to and before the directory that holds its data.
    TempDir dir;
    std::atomic<std::int64_t> now{0};
    standin::StandInServer::Options options;
    std::unique_ptr<standin::StandInServer> server;
    Qiniu_Mac mac{};
    Receiver receiver;
    std::string upHost;
    long timeoutMs = 0;
    std::string lastMessage;
};

TEST_F(CloudKitTest, AFileOfThreeBlocksIsStoredByteIdenticalWithRisingProgress) {
    // 2098152 bytes: two full blocks, numbered 0 and 1, and a block 2 of 1000 bytes.
    const std::string bytes = content(2 * BlockSize + 1000);
    std::string hash;
    const Qiniu_Error err = put(token(), key, dir.write("book.epub", bytes), &hash);
    ASSERT_EQ(err.code, 200) << err.message;
    EXPECT_EQ(hash, standin::crypto::md5Hex(bytes));
    EXPECT_EQ(server->objectBytes(key), bytes);

    std::vector<Receiver::Call> finished;
    // Drops the reports from within a block, so that one entry per block is left.
    for (const auto& call : receiver.notifications)
        if (static_cast<int>(call.offset) == call.size) finished.push_back(call);
    ASSERT_EQ(finished.size(), 3u);
    EXPECT_EQ(finished[0].size, BlockSize);
    EXPECT_EQ(finished[2].block, 2);
    EXPECT_EQ(finished[2].size, 1000);
    EXPECT_TRUE(std::is_sorted(receiver.progress.begin(), receiver.progress.end()));
    EXPECT_EQ(receiver.progress.back(), static_cast<std::int64_t>(bytes.size()));
    EXPECT_GT(receiver.notifications.size(), finished.size()) << "libcurl's progress within a block";
    EXPECT_TRUE(receiver.errors.empty());
}

TEST_F(CloudKitTest, AFailedBlockIsRetriedFromThatBlock) {
    const std::string bytes = content(2 * BlockSize);
    // The path names the block's size, and both blocks have the same one. The fault answers twice
    // and is then used up: three requests for the first block and one for the second make four.
    server->scriptFault("/mkblk/" + std::to_string(BlockSize), standin::Fault::httpStatus(500, 2));
    const Qiniu_Error err = put(token(), key, dir.write("book.epub", bytes));
    ASSERT_EQ(err.code, 200) << err.message;
    EXPECT_EQ(requestsTo("/mkblk/"), 4u) << "two blocks, the first one tried three times";
    EXPECT_EQ(server->objectBytes(key), bytes);
    // A failure that a retry makes good is not reported to notifyErr.
    EXPECT_TRUE(receiver.errors.empty());
}

TEST_F(CloudKitTest, APermanentFailureStoresNothingAndTellsNotifyErr) {
    // Without a count the fault stays. It matches the full block only: the 10-byte rest would go
    // to /mkblk/10, so a put that carried on after the failure would push the request count above
    // four.
    server->scriptFault("/mkblk/" + std::to_string(BlockSize), standin::Fault::httpStatus(500));
    const Qiniu_Error err = put(token(), key, dir.write("book.epub", content(BlockSize + 10)));
    EXPECT_EQ(err.code, 500);
    EXPECT_EQ(requestsTo("/mkblk/"), 4u) << "one try and three retries";
    EXPECT_EQ(requestsTo("/mkfile/"), 0u);
    // One report for the block, not one for each of its four tries.
    ASSERT_EQ(receiver.errors.size(), 1u);
    EXPECT_EQ(receiver.errors[0].code, 500);
    EXPECT_FALSE(server->objectBytes(key).has_value());
}

TEST_F(CloudKitTest, MissingFilesBadHostsAndBadTokensAreRefused) {
    const std::string file = dir.write("book.epub", content(100));
    Qiniu_Error err = put(token(), key, dir.file("missing.epub"));
    EXPECT_EQ(err.code, 400);
    EXPECT_NE(std::string(err.message).find("cannot open"), std::string::npos);

    // Plain http goes only to loopback, by the host the request would reach:
    // a loopback name in the user part of the address does not count. (0.0.0.0
    // reaches this machine's listeners, the stand-in among them, but is no
    // loopback address.)
    const std::string port = std::to_string(server->port());
    // In the addresses with an @, the part before it is user information and the host is 0.0.0.0.
    // The last two do name loopback, but one has the ftp scheme and the other has none.
    for (const std::string& host : {std::string("http://192.0.2.1:9"), "http://0.0.0.0:" + port + "/upload",
                                    "http://127.0.0.1:1@0.0.0.0:" + port + "/upload",
                                    "http://127.0.0.1@0.0.0.0:" + port + "/upload",
                                    "http://localhost:" + port + "@0.0.0.0:" + port + "/upload",
                                    "ftp://127.0.0.1:" + port + "/upload", "127.0.0.1:" + port + "/upload"}) {
        upHost = host;
        EXPECT_EQ(put(token(), key, file).code, 400) << host;
    }
    // Later puts must reach the server again, or they would end with 400 before their token is
    // looked at. The zero count also covers the put of the missing file.
    upHost.clear();
    EXPECT_EQ(requestsTo("/"), 0u);

    Qiniu_Mac wrong{server->kitKeys().accessKey.c_str(), "not-the-secret-key-of-this-bucket-at-all"};
    // A scope of the form bucket:key allows that one key; a bare bucket name, as token() uses by
    // default, is not tied to a key.
    const std::string otherKey = server->kitKeys().bucket + ":ffeeddccbbaa99887766554433221100.epub";
    const std::string otherBucket = "someone-else";
    const struct {
        const char* what;
        std::string uptoken;
    } cases[] = {
        {"signed with another secret", token(nullptr, &wrong)},
        {"scoped to another key", token(otherKey.c_str())},
        {"for another bucket", token(otherBucket.c_str())},
        {"not a token", "garbage"},
    };
    for (const auto& c : cases) {
        err = put(c.uptoken, key, file);
        EXPECT_EQ(err.code, 401) << c.what << ": " << err.message;
    }
    // Moves the server's clock two hours on, 7200000 ms. The kit does not sign by this clock, so
    // even a token made after the jump has run out in the server's eyes.
    now += 2 * 3600 * 1000;
    EXPECT_EQ(put(token(), key, file).code, 401) << "expired";
    EXPECT_FALSE(server->objectBytes(key).has_value());
}

TEST_F(CloudKitTest, AStalledHostEndsThePutAfterTheLowSpeedTime) {
    CloudKit_SetLowSpeedTime(1);
    // An empty file: nothing at all moves while the host stalls on the final request.
    server->scriptFault("/mkfile/0/key/" + standin::crypto::base64Url(key), standin::Fault::delay(180000));
    // A steady clock, so a change of the system time cannot distort the measured wait.
    const auto start = std::chrono::steady_clock::now();
    const Qiniu_Error err = put(token(), key, dir.write("book.epub", ""), nullptr, 1);
    EXPECT_EQ(err.code, 599) << err.message;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::minutes(1));  // the stall is three
    EXPECT_EQ(receiver.errors.size(), 1u);
}

// Runs a put against a scripted host on a thread of its own; its error, or
// nothing when it still runs after a minute (the caller's peer then goes,
// which ends it).
std::optional<int> putAgainst(const std::function<Qiniu_Error()>& put) {
    auto done = std::async(std::launch::async, [&] { return put().code; });
    if (done.wait_for(std::chrono::minutes(1)) != std::future_status::ready) return std::nullopt;
    return done.get();
}

TEST_F(CloudKitTest, ADrippingHostEndsThePutAtTheClientsDeadline) {
    // Five bytes a second: never slow enough for the stall time-out.
    auto peer = std::make_unique<HostilePeer>();
    // One byte every 200 ms would need 20000 seconds for the promised 100000 bytes. Data keeps
    // moving all that time, so it takes the two-second client timeout to end the put.
    peer->script({{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n"}, {"x", 100000, 200}});
    upHost = peer->url("");
    timeoutMs = 2000;
    const std::string file = dir.write("book.epub", content(100));
    const std::string uptoken = token();
    std::optional<int> code = putAgainst([&] { return put(uptoken, key, file, nullptr, 2); });
    if (!code) peer.reset();  // frees a put that holds on, so the test ends
    ASSERT_TRUE(code.has_value()) << "the put outlived its deadline by far";
    EXPECT_EQ(*code, 599);
    EXPECT_EQ(receiver.errors.size(), 1u);
}

TEST_F(CloudKitTest, AChunkedAnswerCutShortFailsTheBlock) {
    // The chunk size is the largest signed 64-bit number, in hex. The bytes that do arrive form a
    // complete JSON answer whose offset equals the file's 100 bytes, so a kit that parsed them
    // despite the broken transfer would take the block as done.
    HostilePeer peer;
    // One chunk that promises far more than the answer that comes before the close.
    peer.script({{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n"
                  "Connection: close\r\n\r\n7FFFFFFFFFFFFFFF\r\n{\"ctx\":\"c1\",\"checksum\":\"x\",\"offset\":100}"}});
    upHost = peer.url("");
    const Qiniu_Error err = put(token(), key, dir.write("book.epub", content(100)), nullptr, 1);
    EXPECT_NE(err.code, 200) << err.message;
    EXPECT_EQ(receiver.errors.size(), 1u);
}

TEST_F(CloudKitTest, AnEmptyFileIsStoredEmpty) {
    std::string hash;
    const Qiniu_Error err = put(token(), key, dir.write("empty.epub", ""), &hash);
    ASSERT_EQ(err.code, 200) << err.message;
    EXPECT_EQ(hash, standin::crypto::md5Hex(""));
    // The result must be an empty string, not an empty optional: the latter would mean that no
    // object was stored.
    EXPECT_EQ(server->objectBytes(key), std::string());
}

TEST_F(CloudKitTest, GlobalCleanupWaitsForPutsInProgress) {
    server->scriptFault("/mkblk/100", standin::Fault::delay(500));
    const std::string file = dir.write("book.epub", content(100));
    const std::string uptoken = token();
    std::thread upload([&] { put(uptoken, key, file); });
    const auto waitEnd = std::chrono::steady_clock::now() + std::chrono::minutes(1);  // bounds only a hang
    // Cleanup may start only once the block request is in the log; before that there might be no
    // put for it to wait for.
    while (requestsTo("/mkblk/") == 0 && std::chrono::steady_clock::now() < waitEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Qiniu_Global_Cleanup();
    // The put ends only after the host stored the file.
    EXPECT_EQ(server->objectBytes(key), content(100));
    // Joined after the check on purpose, since joining first would let the put finish whether or
    // not cleanup waits. The check is an EXPECT so that the join is still reached: destroying a
    // running thread object ends the process.
    upload.join();
    // Pairs with the cleanup above, so the tests that follow and TearDownTestSuite find the kit
    // started.
    Qiniu_Global_Init(-1);
}

TEST_F(CloudKitTest, WarningsPrintErrorRecords) {
    testing::internal::CaptureStderr();
    Qiniu_Error err{500, "busy"};
    // Unlike in standard printf, where it takes a double, %E here takes a whole Qiniu_Error by
    // value.
    Qiniu_Stderr_Warn("nodify: %d, err: %E", 3, err);
    // The number does not fit into 32 bits, so reading the argument with the wrong width would
    // show. Each call also ends its output with a newline that the format does not contain.
    Qiniu_Stderr_Warn("%s %lld%%", "big", 123456789012LL);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "nodify: 3, err: E{code: 500, message: busy}\nbig 123456789012%\n");
}

}  // namespace
