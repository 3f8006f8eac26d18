// Build-time tool: loads hyphenation pattern files with libhyphen and writes
// the dictionaries it builds as one archive the reader takes them from.
//
//   lumenary_hyphen_compile OUT FILE...
//
// A missing file is left out, and so is one with non-standard (replacing)
// patterns, which the reader leaves to libhyphen; a file with the same bytes
// as an earlier one (a language's other name) is written once.
#include "core/foundation/text/CompiledHyphenation.h"

#include <hyphen.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUT FILE...\n", argv[0]);
        return 2;
    }
    std::string archive;
    std::set<std::string> done;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) continue;
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!done.insert(source).second) continue;
        HyphenDict* dictionary = hnj_hyphen_load(argv[i]);
        if (dictionary == nullptr) continue;
        if (!CompiledHyphenation::append(archive, source, dictionary)) {
            std::fprintf(stderr, "%s: non-standard patterns, left to libhyphen\n", argv[i]);
        }
        hnj_hyphen_free(dictionary);
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    return out.good() ? 0 : 1;
}
