#pragma once

#include <string>

// Real books made by others live beside the checkout (ctest passes their folder
// in LUMENARY_CORPUS). Tests that use one skip when it is not there.
class Corpus {
public:
    // The full path of the named book, or "" when the corpus or the book is missing.
    static std::string book(const std::string& name);
    // GBK text (the corpus's Chinese TXT) as UTF-8, or "" when it does not
    // convert. Re-encoding belongs to the library's import; tests do it up front.
    static std::string utf8FromGbk(const std::string& gbk);
};
