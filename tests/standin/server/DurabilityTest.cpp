/*
 * Checks that what the server has answered for is kept under parallel clients, a restart, a
 * SIGKILL and a stall. The first two tests use the fixture's server inside the test process. The
 * other two drop it and run the program as a child, because killing or stopping it must not touch
 * the test itself. The kill test then starts the fixture's server on the folder that the child
 * left behind and reads the data back through it.
 */
#include "tests/standin/StandInClient.h"
#include "tests/standin/StandInProgram.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using DurabilityTest = StandInTest;

TEST_F(DurabilityTest, SixteenClientsAtOnceLoseNothing) {
    constexpr int Clients = 16;
    constexpr int BooksEach = 10;
    std::vector<standin::SeededUser> users;
    // The phones run from 13800001000 to 13800001015. The list is complete before the first thread
    // starts and is only read afterwards, so the threads share it without a lock.
    for (int i = 0; i < Clients; ++i) users.push_back(server->createUser("1380000" + std::to_string(1000 + i), "pw"));
    // One request first: the library makes its statics on first use, behind a
    // guard ThreadSanitizer does not see in the uninstrumented library.
    ASSERT_EQ(get("/site/books.html").status, 200);
    std::vector<std::thread> threads;
    std::vector<int> failures(Clients, 0);
    for (int i = 0; i < Clients; ++i) {
        // The index is captured by value because the loop changes it while the threads run. Each
        // thread writes only its own element of failures, and the main thread reads them after
        // join().
        threads.emplace_back([&, i] {
            for (int k = 0; k < BooksEach; ++k) {
                const Answer a = api("/api/book/v1/add/batch",
                                     R"({"bookList":[{"categoryId":0,"bookName":"b)" + std::to_string(k)
                                         + R"(","fileType":5,"bookPath":"p","md5FileName":"m","coverPath":""}]})",
                                     users[i].token);
                const auto bookId = standin::JsonDocument::integer(cJSON_GetArrayItem(a.data(), 0), "bookId");
                const std::string position = R"({"bookId":")" + std::to_string(bookId.value_or(0)) + R"(","pageIndex":"7"})";
                // A book counts as failed if either step fails; when adding it fails, the position
                // is not sent.
                if (a.code() != 900 || api("/api/book/v1/savePageIndex", position, users[i].token).code() != 900)
                    ++failures[i];
            }
        });
    }
    for (auto& t : threads) t.join();
    std::set<std::int64_t> ids;
    for (int i = 0; i < Clients; ++i) {
        EXPECT_EQ(failures[i], 0) << "client " << i;
        // A lastSyncDate of 0 asks for the user's whole list. The test never moves the clock, so
        // the server itself has to keep the ten change times of a user apart.
        const Answer synced = api("/api/book/v1/sync", R"({"lastSyncDate":"0","syncType":"2"})", users[i].token);
        std::set<std::int64_t> times;
        const cJSON* book = nullptr;
        cJSON_ArrayForEach(book, synced.data()) {
            ids.insert(*standin::JsonDocument::integer(book, "bookId"));
            times.insert(*standin::JsonDocument::integer(book, "updateDate"));
        }
        EXPECT_EQ(times.size(), static_cast<std::size_t>(BooksEach)) << "change times of one user never repeat";
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(Clients * BooksEach));
    EXPECT_EQ(*ids.begin(), 1);
    // 160 different ids with 1 as the smallest and 160 as the largest leave no room for a gap: no
    // id was lost or given twice between the clients.
    EXPECT_EQ(*ids.rbegin(), Clients * BooksEach);
}

TEST_F(DurabilityTest, ARestartedServerFindsEverythingAgain) {
    const standin::SeededUser user = server->createUser("13800000001", "secret");
    const std::string bytes = "text";
    const std::string object = standin::crypto::md5Hex(bytes) + ".txt";
    server->storeObject(object, bytes);
    standin::BookSeed book;
    book.bookPath = "reader/bp//" + object;
    book.md5FileName = standin::crypto::md5Hex(bytes);
    book.objectName = object;
    server->createBook(user.uid, book);
    // The old server is destroyed before the new one is built on the same folder, so all that is
    // found below was read back from disk, the sign-in token included.
    restart();
    EXPECT_EQ(api("/api/user/v1/info", R"({"cba":"nba"})", user.token).code(), 900);
    // The object as a client fetches it: from the resource host, with its owner's token.
    const httplib::Result fetched = client().Get(("/resource/" + object).c_str(), httplib::Headers{{"token", user.token}});
    ASSERT_TRUE(fetched);
    EXPECT_EQ(fetched->status, 200);
    EXPECT_EQ(fetched->body, bytes);
    EXPECT_EQ(server->createCategory(user.uid, "二"), 2) << "ids go on where they stopped";
}

// The program, killed with SIGKILL after answering, keeps what it answered.
TEST_F(DurabilityTest, TheProgramKeepsItsDataAcrossKillNine) {
    // The child gets a folder of its own, apart from the fixture's. With no server, the fixture's
    // client() has no port to ask for, so requests go through a client made for the child.
    server.reset();
    const std::string data = dir.path() + "/program";
    std::string token;
    {
        StandInProgram program(data, {"--test-endpoints"});
        ASSERT_GT(program.port, 0) << program.lines;
        for (const char* base : {"api ", "note ", "translation ", "resource ", "upload ", "site "})
            EXPECT_NE(program.lines.find(base + std::string("http://127.0.0.1:")), std::string::npos) << base;
        httplib::Client c("127.0.0.1", program.port);
        // The sign-up hashes the password: slow in a sanitized build on a busy machine.
        c.set_read_timeout(60, 0);
        // Replaces the fixture's post(), which would connect to the fixture's server and sign with
        // Signing. The child is started without a signing string, so the body alone is hashed.
        const auto post = [&](const std::string& path, const std::string& param, const std::string& t) {
            const std::string body = envelope(param);
            httplib::Headers headers{{"sign", standin::crypto::md5Hex(body)}};
            if (!t.empty()) headers.emplace("token", t);
            return answer(c.Post(("/app" + path).c_str(), headers, body, "application/json"));
        };
        const std::string temp = post("/api/token/v1/temp", R"({"data":"123"})", "").data()->valuestring;
        ASSERT_EQ(post("/api/sms/v1/sendrigstersms", R"({"countryCode":"0086","phone":"13800000001"})", temp).code(), 900);
        // The code lives in another process, where server->smsCode() cannot reach; the route
        // switched on by --test-endpoints hands it out instead.
        const Answer sms = answer(c.Get("/test/sms?phone=13800000001"));
        const std::string code = standin::JsonDocument::text(sms.root(), "code").value_or("");
        const Answer registered = post("/api/user/v1/register",
                                       R"({"channel":"123","confirmPwd":"pw","countryCode":"0086","invitationCode":"","nickName":"n","phone":"13800000001","pwd":"pw","smsCode":")"
                                           + code + "\"}",
                                       "");
        ASSERT_EQ(registered.code(), 900) << registered.body;
        token = registered.text("token");
        ASSERT_EQ(post("/api/category/v1/add", R"({"categoryName":"留下","parentId":"-1"})", token).code(), 900);
        // Gives the program no chance to write anything on its way out. It also waits until the
        // child is gone, so two servers do not work on the folder at once.
        program.killHard();
    }
    options.signingString.clear();
    // Must be set before restart(), which builds the server from the options.
    options.dataDir = data;
    restart();
    const std::string body = envelope(R"({"lastSyncDate":"0","syncType":"2"})");
    const Answer synced = answer(client().Post("/app/api/category/v1/sync",
                                               httplib::Headers{{"sign", standin::crypto::md5Hex(body)}, {"token", token}},
                                               body, "application/json"));
    ASSERT_EQ(synced.code(), 900) << synced.body;
    // The test added one category; the other came with the account.
    EXPECT_EQ(cJSON_GetArraySize(synced.data()), 2);
}

// A burst of clients that connect while the program gets no CPU, as on a busy
// machine, waits in the kernel's queue and is answered once it runs again.
TEST_F(DurabilityTest, ABurstOfClientsWaitsForAStalledProgram) {
    server.reset();
    StandInProgram program(dir.path() + "/program", {});
    ASSERT_GT(program.port, 0) << program.lines;
    // One request first, as above.
    httplib::Client first("127.0.0.1", program.port);
    first.set_read_timeout(60, 0);
    const httplib::Result warm = first.Get("/site/books.html");
    ASSERT_TRUE(warm && warm->status == 200);
    // A stopped process accepts nothing, so the connections made from here on rest with the
    // kernel. Should an assertion end the test early, the destructor's SIGKILL ends a stopped
    // child too.
    program.signal(SIGSTOP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(program.port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    constexpr std::size_t Burst = 64;
    std::vector<pollfd> pending;
    for (std::size_t i = 0; i < Burst; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ASSERT_GE(fd, 0);
        // On a non-blocking socket this returns before the handshake is settled, so its result
        // says little. The outcome is read later from SO_ERROR, once poll() reports the socket.
        connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        pending.push_back({fd, POLLOUT, 0});
    }
    // The kernel alone completes the handshakes; the minute only bounds a hang.
    std::vector<int> connected;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!pending.empty() && std::chrono::steady_clock::now() < deadline) {
        if (poll(pending.data(), pending.size(), 1000) <= 0) continue;
        for (auto p = pending.begin(); p != pending.end();) {
            if (!p->revents) {
                ++p;
                continue;
            }
            int error = 0;
            socklen_t size = sizeof error;
            getsockopt(p->fd, SOL_SOCKET, SO_ERROR, &error, &size);
            EXPECT_EQ(error, 0) << "a connection refused or reset";
            // A failed connection is put here too, so that the last loop closes its socket; the
            // check above has already marked the test as failed.
            connected.push_back(p->fd);
            p = pending.erase(p);
        }
    }
    for (const pollfd& p : pending) close(p.fd);
    EXPECT_EQ(connected.size(), Burst) << "connections the kernel did not take";
    const std::string request = "GET /site/books.html HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    // The requests are sent while the program is still stopped and wait in the sockets' buffers.
    // MSG_NOSIGNAL turns a broken connection into an error return instead of a SIGPIPE that would
    // end the test process.
    for (const int fd : connected) send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    program.signal(SIGCONT);
    std::size_t answered = 0;
    for (const int fd : connected) {
        // Clears the non-blocking flag so that recv() waits, for at most a minute at a time.
        // "Connection: close" in the request makes the server end the connection after its reply,
        // which is what ends the reading loop.
        fcntl(fd, F_SETFL, 0);
        const timeval minute{60, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &minute, sizeof minute);
        std::string reply;
        char buffer[4096];
        for (ssize_t got; (got = recv(fd, buffer, sizeof buffer, 0)) > 0;) reply.append(buffer, static_cast<std::size_t>(got));
        if (reply.rfind("HTTP/1.1 200 OK\r\n", 0) == 0) ++answered;
        close(fd);
    }
    EXPECT_EQ(answered, Burst);
}

}  // namespace
