#pragma once

#include <map>
#include <string>

namespace standin {

// The decoded fields of a form body, the first value of each name.
using FormFields = std::map<std::string, std::string>;

}  // namespace standin
