#pragma once

#include <functional>
#include <string>

namespace standin {

// An answer below the JSON protocols: HTTP status, body and its type.
struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    // A body sent as it is made: `body` is its start, and each call appends
    // the next piece to its argument and is false once that piece ends it.
    std::function<bool(std::string& out)> moreBody = nullptr;
};

}  // namespace standin
