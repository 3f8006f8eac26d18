#pragma once

#include <string>
#include <vector>

namespace standin {

// An answer below the JSON protocols: HTTP status, body and its type.
struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    // A body of megabytes: these pieces in order, sent chunked, in place of `body`.
    std::vector<std::string> pieces{};
};

}  // namespace standin
