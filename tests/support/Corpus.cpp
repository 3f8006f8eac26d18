#include "tests/support/Corpus.h"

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
