#pragma once

#include "standin/Crypto.h"
#include "standin/JsonDocument.h"
#include "standin/JsonWriter.h"
#include "standin/StandInServer.h"
#include "tests/support/TempDir.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A stand-in server in a fresh folder with a clock moved by hand, and a small
// client that speaks its protocols as the application does.
class StandInTest : public ::testing::Test {
protected:
    static constexpr const char* Signing = "test-signing-string";

    struct Answer {
        int status = 0;
        std::string body;
        std::shared_ptr<standin::JsonDocument> json;

        const cJSON* root() const { return json ? json->get() : nullptr; }
        const cJSON* data() const { return standin::JsonDocument::member(root(), "data"); }
        int code() const {
            const auto value = standin::JsonDocument::integer(root(), "statusCode");
            return value ? static_cast<int>(*value) : -1;
        }
        std::string text(const char* name) const { return standin::JsonDocument::text(data(), name).value_or(""); }
        std::int64_t integer(const char* name) const {
            return standin::JsonDocument::integer(data(), name).value_or(-1);
        }
    };

    // The elements of the reply's "data" array (valid while the answer lives).
    static std::vector<const cJSON*> items(const Answer& a) {
        std::vector<const cJSON*> list;
        const cJSON* item = nullptr;
        cJSON_ArrayForEach(item, a.data()) list.push_back(item);
        return list;
    }

    void SetUp() override {
        options.dataDir = dir.path() + "/data";
        options.clock = [this] { return now.load(); };
        options.signingString = Signing;
        options.passwordIterations = 1000;  // the hash is the same code, only cheaper
        restart();
    }

    void restart() {
        server.reset();
        server = std::make_unique<standin::StandInServer>(options);
        server->start();
    }

    httplib::Client client() const {
        httplib::Client c("127.0.0.1", server->port());
        // Generous both ways: a sanitized server on a busy machine takes a
        // large body slowly, and the library's 5 s would end the write first.
        c.set_read_timeout(60, 0);
        c.set_write_timeout(60, 0);
        return c;
    }

    static Answer answer(const httplib::Result& result) {
        Answer a;
        if (!result) return a;
        a.status = result->status;
        a.body = result->body;
        a.json = std::make_shared<standin::JsonDocument>(a.body);
        return a;
    }

    static std::string envelope(const std::string& param) {
        std::string body = "{\"commonData\": {\"terminal\":\"UnKnow\",\"timestamp\":1700000000000}";
        if (!param.empty()) body += ",\"param\": " + param;
        return body + "}";
    }

    Answer post(const std::string& path, const std::string& body, const std::string& token = {},
                const std::string& sign = "auto") const {
        httplib::Headers headers;
        headers.emplace("sign", sign == "auto" ? standin::crypto::md5Hex(Signing + body + Signing) : sign);
        if (!token.empty()) headers.emplace("token", token);
        return answer(client().Post(("/app" + path).c_str(), headers, body, "application/json"));
    }

    // An API request with "param" as given (ready JSON; empty: no "param").
    Answer api(const std::string& path, const std::string& param, const std::string& token = {}) const {
        return post(path, envelope(param), token);
    }

    Answer form(const std::string& path, const std::map<std::string, std::string>& fields,
                const std::string& token = {}) const {
        httplib::Params params(fields.begin(), fields.end());
        httplib::Headers headers;
        if (!token.empty()) headers.emplace("token", token);
        return answer(client().Post(path.c_str(), headers, params));
    }

    Answer get(const std::string& path) const { return answer(client().Get(path.c_str())); }

    // The note request's fields, with the user's sign-in token as the client sends it.
    std::map<std::string, std::string> noteFields(std::int64_t uid, const std::string& bookId,
                                                  const std::string& token = {}) const {
        std::map<std::string, std::string> fields{{"appID", options.noteAppId}, {"appKey", options.noteAppKey},
                                                  {"userId", std::to_string(uid)}, {"bookId", bookId},
                                                  {"osName", "UnKnow"}, {"sdkVersion", "1.0.0"}, {"platform", "5"}};
        if (!token.empty()) fields["token"] = token;
        return fields;
    }

    TempDir dir;
    std::atomic<std::int64_t> now{1700000000000};
    standin::StandInServer::Options options;
    std::unique_ptr<standin::StandInServer> server;
};
