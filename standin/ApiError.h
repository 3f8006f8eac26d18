#pragma once

#include <stdexcept>
#include <string>

namespace standin {

// A request the API server refuses: the reply carries the code and the message.
class ApiError : public std::runtime_error {
public:
    ApiError(int code, const std::string& message) : std::runtime_error(message), code(code) {}
    const int code;
};

}  // namespace standin
