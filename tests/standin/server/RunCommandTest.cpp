// The stand-in as scripts/run.sh starts it for the person at the machine:
// "--data DIR --port N", nothing more. No SMS leaves it, so the sign-up check
// codes must reach that person, and no one else: they are in its log, which
// only its owner reads, and nowhere else; no HTTP door hands them out.
#include "tests/standin/StandInClient.h"
#include "tests/standin/StandInProgram.h"

#include <sys/stat.h>

#include <fstream>
#include <regex>
#include <sstream>

namespace {

std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class RunCommandTest : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(RunCommandTest, TheSignUpCodeIsInTheStandInsLogAloneAndNoTestEndpointAnswers) {
    const std::string data = dir.path() + "/standin";
    const std::string errors = dir.path() + "/standin.err";
    StandInProgram program(data, {"--port", "0"}, errors);
    ASSERT_GT(program.port, 0) << program.lines;
    httplib::Client c("127.0.0.1", program.port);
    c.set_read_timeout(60, 0);
    const auto post = [&](const std::string& path, const std::string& param, const std::string& token) {
        const std::string body = "{\"commonData\":{\"terminal\":\"UnKnow\",\"timestamp\":1},\"param\":" + param + "}";
        httplib::Headers headers{{"sign", standin::crypto::md5Hex(body)}};
        if (!token.empty()) headers.emplace("token", token);
        const auto result = c.Post(("/app" + path).c_str(), headers, body, "application/json");
        const std::string text = result ? result->body : std::string();
        standin::JsonDocument json(text);
        return std::make_pair(standin::JsonDocument::integer(json.get(), "statusCode").value_or(-1), text);
    };
    const std::string phone = "13800000001";
    const auto temp = post("/api/token/v1/temp", R"({"data":"123"})", "");
    std::smatch tempToken;
    ASSERT_TRUE(std::regex_search(temp.second, tempToken, std::regex("\"data\":\"([^\"]+)\""))) << temp.second;
    ASSERT_EQ(post("/api/sms/v1/sendrigstersms", R"({"countryCode":"0086","phone":")" + phone + "\"}",
                   tempToken[1].str())
                  .first,
              900);

    const auto asked = c.Get(("/test/sms?phone=" + phone).c_str());
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->status, 404);
    EXPECT_EQ(asked->body.find("code"), std::string::npos) << asked->body;

    const std::string log = data + "/standin.log";
    std::smatch code;
    const std::string logged = contentOf(log);
    ASSERT_TRUE(std::regex_search(logged, code, std::regex(phone + ": ([0-9]{6})"))) << logged;
    struct stat info {};
    ASSERT_EQ(::stat(log.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The code in the log is the one that signs the phone up.
    const auto registered = post("/api/user/v1/register",
                                 R"({"channel":"123","confirmPwd":"pw","countryCode":"0086","invitationCode":"",)"
                                 R"("nickName":"n","phone":")" + phone + R"(","pwd":"pw","smsCode":")" + code[1].str()
                                     + "\"}",
                                 "");
    EXPECT_EQ(registered.first, 900) << registered.second;
    program.killHard();
    // Its output, which the run command keeps beside the log, holds no code.
    EXPECT_EQ(program.lines.find(code[1].str()), std::string::npos);
    EXPECT_EQ(contentOf(errors).find(code[1].str()), std::string::npos) << contentOf(errors);
}

}  // namespace
