#pragma once

#include "standin/ApiCall.h"

#include <functional>
#include <map>
#include <string>

namespace standin {

// API path to its handler; each part of the server adds its own paths.
using ApiRoutes = std::map<std::string, std::function<ApiReply(ApiCall&)>>;

}  // namespace standin
