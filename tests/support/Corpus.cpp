/*
 * Finds corpus books through an environment variable and converts GBK text with iconv; both report
 * failure as an empty string.
 */
#include "tests/support/Corpus.h"

#include <iconv.h>

#include <cstdlib>
#include <fstream>

std::string Corpus::book(const std::string& name)
{
    const char* folder = std::getenv("LUMENARY_CORPUS");
    if (folder == nullptr) {
        return std::string();
    }
    const std::string path = std::string(folder) + "/" + name;
    return std::ifstream(path).good() ? path : std::string();
}

std::string Corpus::utf8FromGbk(const std::string& gbk)
{
    const iconv_t none = reinterpret_cast<iconv_t>(-1);
    const iconv_t converter = iconv_open("UTF-8", "GBK");
    if (converter == none) {
        return std::string();
    }
    std::string input = gbk;
    // Twice the input is enough: a two-byte GBK character takes at most three bytes in UTF-8 and
    // ASCII stays at one. Four input bytes for two such characters fill 6 of 8, and the resize
    // below cuts the rest.
    std::string utf8(2 * input.size(), '\0');
    char* in = input.data();
    char* out = utf8.data();
    std::size_t inLeft = input.size();
    std::size_t outLeft = utf8.size();
    const bool converted = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(converter);
    utf8.resize(converted ? utf8.size() - outLeft : 0);
    return utf8;
}
