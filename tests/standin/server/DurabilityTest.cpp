#include "tests/standin/StandInClient.h"

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <set>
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
    for (int i = 0; i < Clients; ++i) users.push_back(server->createUser("1380000" + std::to_string(1000 + i), "pw"));
    std::vector<std::thread> threads;
    std::vector<int> failures(Clients, 0);
    for (int i = 0; i < Clients; ++i) {
        threads.emplace_back([&, i] {
            for (int k = 0; k < BooksEach; ++k) {
                const Answer a = api("/api/book/v1/add/batch",
                                     R"({"bookList":[{"categoryId":0,"bookName":"b)" + std::to_string(k)
                                         + R"(","fileType":5,"bookPath":"p","md5FileName":"m","coverPath":""}]})",
                                     users[i].token);
                const auto bookId = standin::JsonDocument::integer(cJSON_GetArrayItem(a.data(), 0), "bookId");
                const std::string position = R"({"bookId":")" + std::to_string(bookId.value_or(0)) + R"(","pageIndex":"7"})";
                if (a.code() != 900 || api("/api/book/v1/savePageIndex", position, users[i].token).code() != 900)
                    ++failures[i];
            }
        });
    }
    for (auto& t : threads) t.join();
    std::set<std::int64_t> ids;
    for (int i = 0; i < Clients; ++i) {
        EXPECT_EQ(failures[i], 0) << "client " << i;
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
    EXPECT_EQ(*ids.rbegin(), Clients * BooksEach);
}

TEST_F(DurabilityTest, ARestartedServerFindsEverythingAgain) {
    const standin::SeededUser user = server->createUser("13800000001", "secret");
    server->storeObject("00112233445566778899aabbccddeeff.txt", "text");
    restart();
    EXPECT_EQ(api("/api/user/v1/info", R"({"cba":"nba"})", user.token).code(), 900);
    EXPECT_EQ(server->objectBytes("00112233445566778899aabbccddeeff.txt"), "text");
    EXPECT_EQ(server->createCategory(user.uid, "二"), 2) << "ids go on where they stopped";
}

// The program, killed with SIGKILL after answering, keeps what it answered.
class Program {
public:
    explicit Program(const std::string& dataDir) {
        int out[2];
        if (pipe(out) != 0) return;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 2);
            execl(STANDIN_PROGRAM, STANDIN_PROGRAM, "--data", dataDir.c_str(), "--test-endpoints", nullptr);
            _exit(127);
        }
        close(out[1]);
        output = fdopen(out[0], "r");
        char line[512];
        // The addresses come first, one a line; the bounded read only guards a hang.
        for (int i = 0; i < 7 && output && std::fgets(line, sizeof line, output); ++i) {
            const std::string text(line);
            if (text.rfind("api ", 0) == 0) port = std::stoi(text.substr(text.rfind(':') + 1));
            lines += text;
        }
    }
    ~Program() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (output) std::fclose(output);
    }
    void killHard() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
    int port = 0;
    std::string lines;

private:
    pid_t pid = -1;
    std::FILE* output = nullptr;
};

TEST_F(DurabilityTest, TheProgramKeepsItsDataAcrossKillNine) {
    server.reset();
    const std::string data = dir.path() + "/program";
    std::string token;
    {
        Program program(data);
        ASSERT_GT(program.port, 0) << program.lines;
        for (const char* base : {"api ", "note ", "translation ", "resource ", "upload ", "site "})
            EXPECT_NE(program.lines.find(base + std::string("http://127.0.0.1:")), std::string::npos) << base;
        httplib::Client c("127.0.0.1", program.port);
        const auto post = [&](const std::string& path, const std::string& param, const std::string& t) {
            const std::string body = envelope(param);
            httplib::Headers headers{{"sign", standin::crypto::md5Hex(body)}};
            if (!t.empty()) headers.emplace("token", t);
            return answer(c.Post(("/app" + path).c_str(), headers, body, "application/json"));
        };
        const std::string temp = post("/api/token/v1/temp", R"({"data":"123"})", "").data()->valuestring;
        ASSERT_EQ(post("/api/sms/v1/sendrigstersms", R"({"countryCode":"0086","phone":"13800000001"})", temp).code(), 900);
        const Answer sms = answer(c.Get("/test/sms?phone=13800000001"));
        const std::string code = standin::JsonDocument::text(sms.root(), "code").value_or("");
        const Answer registered = post("/api/user/v1/register",
                                       R"({"channel":"123","confirmPwd":"pw","countryCode":"0086","invitationCode":"","nickName":"n","phone":"13800000001","pwd":"pw","smsCode":")"
                                           + code + "\"}",
                                       "");
        ASSERT_EQ(registered.code(), 900) << registered.body;
        token = registered.text("token");
        ASSERT_EQ(post("/api/category/v1/add", R"({"categoryName":"留下","parentId":"-1"})", token).code(), 900);
        program.killHard();
    }
    options.signingString.clear();
    options.dataDir = data;
    restart();
    const std::string body = envelope(R"({"lastSyncDate":"0","syncType":"2"})");
    const Answer synced = answer(client().Post("/app/api/category/v1/sync",
                                               httplib::Headers{{"sign", standin::crypto::md5Hex(body)}, {"token", token}},
                                               body, "application/json"));
    ASSERT_EQ(synced.code(), 900) << synced.body;
    EXPECT_EQ(cJSON_GetArraySize(synced.data()), 2);
}

}  // namespace
