#include "core/foundation/text/CompiledHyphenation.h"

#include <hyphen.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// The dictionaries the program's build compiled.
extern "C" const char lumenary_hyphen_tables[];
extern "C" const char lumenary_hyphen_tables_end[];

namespace {

struct Freer {
    void operator()(HyphenDict* d) const { hnj_hyphen_free(d); }
};
struct Releaser {
    void operator()(HyphenDict* d) const { CompiledHyphenation::release(d); }
};

// libhyphen's loader loses the few patterns a dictionary holds twice.
HyphenDict* loadWithLibhyphen(const char* file)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan::ScopedDisabler loaderLeaksIgnored;
#endif
    return hnj_hyphen_load(file);
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool sameText(const char* a, const char* b)
{
    return (a == nullptr) == (b == nullptr) && (a == nullptr || std::strcmp(a, b) == 0);
}

// Every level, state and transition as libhyphen built them.
void expectSame(const HyphenDict* built, const HyphenDict* kept)
{
    for (; built != nullptr; built = built->nextlevel, kept = kept->nextlevel) {
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(built->lhmin, kept->lhmin);
        EXPECT_EQ(built->rhmin, kept->rhmin);
        EXPECT_EQ(built->clhmin, kept->clhmin);
        EXPECT_EQ(built->crhmin, kept->crhmin);
        EXPECT_EQ(built->utf8, kept->utf8);
        EXPECT_STREQ(built->cset, kept->cset);
        ASSERT_EQ(built->nohyphenl, kept->nohyphenl);
        const char* a = built->nohyphen;
        const char* b = kept->nohyphen;
        for (int i = 0; i < built->nohyphenl; ++i, a += std::strlen(a) + 1, b += std::strlen(b) + 1) {
            EXPECT_STREQ(a, b);
        }
        ASSERT_EQ(built->num_states, kept->num_states);
        for (int i = 0; i < built->num_states; ++i) {
            const HyphenState& x = built->states[i];
            const HyphenState& y = kept->states[i];
            ASSERT_TRUE(sameText(x.match, y.match)) << "state " << i;
            ASSERT_TRUE(sameText(x.repl, y.repl)) << "state " << i;
            ASSERT_EQ(x.replindex, y.replindex);
            ASSERT_EQ(x.replcut, y.replcut);
            ASSERT_EQ(x.fallback_state, y.fallback_state);
            ASSERT_EQ(x.num_trans, y.num_trans);
            for (int t = 0; t < x.num_trans; ++t) {
                ASSERT_EQ(x.trans[t].ch, y.trans[t].ch);
                ASSERT_EQ(x.trans[t].new_state, y.trans[t].new_state);
            }
        }
    }
    EXPECT_EQ(kept, nullptr);
}

// The hyphenation points of a word, as libhyphen gives them.
std::string points(HyphenDict* dictionary, const std::string& word)
{
    std::vector<char> hyphens(word.size() + 5);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    hnj_hyphen_hyphenate2(dictionary, word.c_str(), static_cast<int>(word.size()), hyphens.data(), nullptr, &rep,
                          &pos, &cut);
    if (rep != nullptr) {
        for (std::size_t i = 0; i < word.size(); ++i) std::free(rep[i]);
        std::free(rep);
    }
    std::free(pos);
    std::free(cut);
    return std::string(hyphens.data(), word.size());
}

struct Case {
    const char* file;
    std::vector<std::string> words;
};

}  // namespace

TEST(CompiledHyphenation, GivesBackTheDictionaryLibhyphenBuilt)
{
    const Case cases[] = {
        {"/usr/share/hyphen/hyph_de_DE.dic", {"silbentrennung", "donaudampfschifffahrt", "\xe4nderungen"}},
        {"/usr/share/hyphen/hyph_en_US.dic", {"hyphenation", "representative", "unbelievable"}},
        {"/usr/share/hyphen/hyph_ru_RU.dic", {"\xd0\xbf\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82"}},
        {"/usr/share/hyphen/hyph_fr.dic", {"anticonstitutionnellement"}},
    };
    int checked = 0;
    for (const Case& c : cases) {
        const std::string source = readFile(c.file);
        if (source.empty()) continue;
        std::unique_ptr<HyphenDict, Freer> built(loadWithLibhyphen(c.file));
        ASSERT_NE(built, nullptr) << c.file;
        std::string archive;
        CompiledHyphenation::append(archive, "other bytes", built.get());
        CompiledHyphenation::append(archive, source, built.get());
        std::unique_ptr<HyphenDict, Releaser> kept(CompiledHyphenation::find(archive.data(), archive.size(), source));
        ASSERT_NE(kept, nullptr) << c.file;
        expectSame(built.get(), kept.get());
        for (const std::string& word : c.words) {
            EXPECT_EQ(points(built.get(), word), points(kept.get(), word)) << c.file << " " << word;
        }
        ++checked;
    }
    if (checked == 0) GTEST_SKIP() << "no hyphenation dictionaries on this system";
}

TEST(CompiledHyphenation, OtherBytesOrABrokenArchiveGiveNothing)
{
    const char* file = "/usr/share/hyphen/hyph_en_US.dic";
    std::string source = readFile(file);
    if (source.empty()) GTEST_SKIP() << "no English dictionary on this system";
    std::unique_ptr<HyphenDict, Freer> built(loadWithLibhyphen(file));
    ASSERT_NE(built, nullptr);
    std::string archive;
    CompiledHyphenation::append(archive, source, built.get());
    std::string changed = source;
    changed[changed.size() / 2] ^= 1;
    EXPECT_EQ(CompiledHyphenation::find(archive.data(), archive.size(), changed), nullptr);
    EXPECT_EQ(CompiledHyphenation::find(archive.data(), archive.size(), source + "\n"), nullptr);
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, std::size_t{30}, archive.size() / 2, archive.size() - 1}) {
        EXPECT_EQ(CompiledHyphenation::find(archive.data(), cut, source), nullptr) << cut;
    }
}

TEST(CompiledHyphenation, TheProgramKeepsTheDictionariesItsBuildFound)
{
    const std::string source = readFile("/usr/share/hyphen/hyph_de_DE.dic");
    if (source.empty()) GTEST_SKIP() << "no German dictionary on this system";
    std::unique_ptr<HyphenDict, Releaser> kept(CompiledHyphenation::find(
        lumenary_hyphen_tables, static_cast<std::size_t>(lumenary_hyphen_tables_end - lumenary_hyphen_tables), source));
    ASSERT_NE(kept, nullptr);
    EXPECT_GT(kept->num_states, 1000);
}
