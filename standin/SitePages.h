#pragma once

#include "standin/HttpAnswer.h"

#include <string>

namespace standin {

// The small web site the application opens in the browser: home, book store,
// cloud storage, upgrade log and download pages.
class SitePages {
public:
    // `type` is the "type" query value of the log page ("mac" or "win").
    static HttpAnswer page(const std::string& path, const std::string& type);
};

}  // namespace standin
