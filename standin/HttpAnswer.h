#pragma once

#include <string>

namespace standin {

// An answer below the JSON protocols: HTTP status, body and its type.
struct HttpAnswer {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
};

}  // namespace standin
