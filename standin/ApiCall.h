#pragma once

#include <cstdint>
#include <string>
#include <vector>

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
// of megabytes comes as dataPieces instead, in order, and goes out piece by
// piece, never joined.
struct ApiReply {
    std::string data;
    std::string extraMembers;
    std::vector<std::string> dataPieces{};
};

}  // namespace standin
