#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct cJSON;

namespace standin {

class Context;

// One API request after its envelope and sign were checked: typed access to
// its "param" members and to the user behind its "token" header. Every
// accessor throws ApiError for what is missing or of the wrong kind.
class ApiCall {
public:
    ApiCall(Context& context, const cJSON* root, std::string token);

    const cJSON* root() const { return body; }
    const cJSON* param() const { return params; }
    std::string text(const char* name) const;
    std::int64_t integer(const char* name) const;
    bool has(const char* name) const;
    // The user of the "token" header; 905 when it is unknown or ended.
    std::int64_t user() const;
    const std::string& token() const { return tokenHeader; }

private:
    Context& context;
    const cJSON* body;
    const cJSON* params;
    std::string tokenHeader;
};

// A successful answer: "data" as ready JSON (empty: no "data" member) and
// further top-level members as ready JSON text (",\"timestamp\":1"). A "data"
// of megabytes comes in pieces instead: `data` is its start, and each call of
// moreData appends the next piece to its argument and is false once that
// piece ends it. The pieces are all asked for under the database lock the
// handler ran under, before the reply is sent.
struct ApiReply {
    std::string data;
    std::string extraMembers;
    std::function<bool(std::string& out)> moreData = nullptr;
};

}  // namespace standin
