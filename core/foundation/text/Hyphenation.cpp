#include "core/foundation/text/Hyphenation.h"

#include "core/foundation/text/CompiledHyphenation.h"
#include "core/foundation/text/UnicodeUtil.h"

#include <fcntl.h>
#include <hyphen.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

namespace {

enum class Script { None, Latin, Cyrillic };

// Languages written in Cyrillic, and in scripts with no spaced words of Latin
// or Cyrillic letters; every other language is taken as Latin-script.
const char* const CyrillicLanguages[] = {"ru", "uk", "be", "bg", "sr", "mk", "kk", "ky", "tg", "mn", "ba", "tt", "cv"};
const char* const OtherScriptLanguages[] = {"zh", "ja", "ko", "el", "ar", "he", "iw", "fa", "ur", "th", "hi", "bn",
                                            "ta", "te", "ka", "hy", "am", "km", "lo", "my", "si", "ne", "yi", "vi"};

// The dictionaries this reader knows, by language (or language and region),
// with the files that may hold them; the first of each script is its default.
struct Known {
    const char* language;
    Script script;
    const char* files[2];
};
const Known Dictionaries[] = {
    {"en", Script::Latin, {"hyph_en_US.dic", "hyph_en.dic"}},
    {"en-gb", Script::Latin, {"hyph_en_GB.dic", "hyph_en_US.dic"}},
    {"de", Script::Latin, {"hyph_de_DE.dic", "hyph_de.dic"}},
    {"fr", Script::Latin, {"hyph_fr.dic", "hyph_fr_FR.dic"}},
    {"es", Script::Latin, {"hyph_es_ES.dic", "hyph_es.dic"}},
    {"it", Script::Latin, {"hyph_it_IT.dic", "hyph_it.dic"}},
    {"pt", Script::Latin, {"hyph_pt_PT.dic", "hyph_pt_BR.dic"}},
    {"pt-br", Script::Latin, {"hyph_pt_BR.dic", "hyph_pt_PT.dic"}},
    {"ro", Script::Latin, {"hyph_ro_RO.dic", "hyph_ro.dic"}},
    {"ca", Script::Latin, {"hyph_ca_ES.dic", "hyph_ca.dic"}},
    {"pl", Script::Latin, {"hyph_pl_PL.dic", "hyph_pl.dic"}},
    {"cs", Script::Latin, {"hyph_cs_CZ.dic", "hyph_cs.dic"}},
    {"sk", Script::Latin, {"hyph_sk_SK.dic", "hyph_sk.dic"}},
    {"sl", Script::Latin, {"hyph_sl_SI.dic", "hyph_sl.dic"}},
    {"hr", Script::Latin, {"hyph_hr_HR.dic", "hyph_hr.dic"}},
    {"hu", Script::Latin, {"hyph_hu_HU.dic", "hyph_hu.dic"}},
    {"nl", Script::Latin, {"hyph_nl_NL.dic", "hyph_nl.dic"}},
    {"da", Script::Latin, {"hyph_da_DK.dic", "hyph_da.dic"}},
    {"sv", Script::Latin, {"hyph_sv_SE.dic", "hyph_sv.dic"}},
    {"nb", Script::Latin, {"hyph_nb_NO.dic", "hyph_no.dic"}},
    {"no", Script::Latin, {"hyph_nb_NO.dic", "hyph_no.dic"}},
    {"nn", Script::Latin, {"hyph_nn_NO.dic", "hyph_nb_NO.dic"}},
    {"is", Script::Latin, {"hyph_is_IS.dic", "hyph_is.dic"}},
    {"gl", Script::Latin, {"hyph_gl_ES.dic", "hyph_gl.dic"}},
    {"id", Script::Latin, {"hyph_id_ID.dic", "hyph_id.dic"}},
    {"af", Script::Latin, {"hyph_af_ZA.dic", "hyph_af.dic"}},
    {"zu", Script::Latin, {"hyph_zu_ZA.dic", "hyph_zu.dic"}},
    {"ru", Script::Cyrillic, {"hyph_ru_RU.dic", "hyph_ru.dic"}},
    {"uk", Script::Cyrillic, {"hyph_uk_UA.dic", "hyph_uk.dic"}},
    {"be", Script::Cyrillic, {"hyph_be_BY.dic", "hyph_be.dic"}},
    {"bg", Script::Cyrillic, {"hyph_bg_BG.dic", "hyph_bg.dic"}},
    {"mn", Script::Cyrillic, {"hyph_mn_MN.dic", "hyph_mn.dic"}},
};

enum class Charset { Utf8, Latin1, Latin2, Koi8r, Unknown };

// A dictionary the build compiled, hyphenating in place, or libhyphen's load of a pattern file.
struct Dictionary {
    CompiledHyphenation compiled;
    HyphenDict* patterns = nullptr;
    Charset charset = Charset::Unknown;
    int leftMin = 2;
    int rightMin = 2;
};

// The dictionaries the build compiled (see CompiledHyphenation.h).
extern "C" const char lumenary_hyphen_tables[];
extern "C" const char lumenary_hyphen_tables_end[];

// The dictionary the build compiled for exactly the file's bytes, if any.
// The file is mapped, not read: German patterns are a megabyte the
// fingerprint looks at once.
CompiledHyphenation findCompiled(const std::string& path)
{
    const int file = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return {};
    struct stat status {};
    CompiledHyphenation found;
    if (::fstat(file, &status) == 0 && status.st_size > 0) {
        const auto size = static_cast<std::size_t>(status.st_size);
        void* bytes = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file, 0);
        if (bytes != MAP_FAILED) {
            found = CompiledHyphenation::find(
                lumenary_hyphen_tables,
                static_cast<std::size_t>(lumenary_hyphen_tables_end - lumenary_hyphen_tables),
                static_cast<const char*>(bytes), size);
            ::munmap(bytes, size);
        }
    }
    ::close(file);
    return found;
}

HyphenDict* loadWithLibhyphen(const std::string& path)
{
#if defined(__SANITIZE_ADDRESS__)
    // The loader loses the few patterns a dictionary holds twice;
    // what it reads lives as long as the process anyway.
    __lsan::ScopedDisabler loaderLeaksIgnored;
#endif
    return hnj_hyphen_load(path.c_str());
}

struct Freer {
    void operator()(HyphenDict* d) const { hnj_hyphen_free(d); }
};

Charset charsetNamed(const std::string& name)
{
    const std::string charset = UnicodeUtil::toUpper(name);
    if (charset.rfind("UTF-8", 0) == 0) return Charset::Utf8;
    if (charset == "ISO8859-1") return Charset::Latin1;
    if (charset == "ISO8859-2") return Charset::Latin2;
    if (charset.rfind("KOI8-R", 0) == 0) return Charset::Koi8r;
    return Charset::Unknown;
}

// Dictionaries are read once, when a word first needs them, and kept for the
// process; reading the patterns needs no lock, loading them does.
class Registry {
public:
    static Registry& instance()
    {
        static Registry registry;
        return registry;
    }

    void setFolder(const std::string& value)
    {
        std::lock_guard<std::mutex> lock(mutex);
        folder = value;
        loaded.clear();
        kept.clear();
    }

    const Dictionary* find(const Known& known)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const auto found = loaded.find(known.language);
        if (found != loaded.end()) {
            return usable(found->second) ? &found->second : nullptr;
        }
        Dictionary& d = loaded[known.language];
        for (const char* file : known.files) {
            const std::string path = folder + "/" + file;
            d.compiled = findCompiled(path);
            int leftMin = 0;
            int rightMin = 0;
            if (d.compiled) {
                d.charset = charsetNamed(d.compiled.charset());
                leftMin = d.compiled.leftMin();
                rightMin = d.compiled.rightMin();
            } else {
                HyphenDict* patterns = loadWithLibhyphen(path);
                if (patterns == nullptr) {
                    continue;
                }
                kept.emplace_back(patterns);
                d.patterns = patterns;
                d.charset = charsetNamed(patterns->cset);
                leftMin = patterns->lhmin;
                rightMin = patterns->rhmin;
            }
            if (d.charset == Charset::Unknown) {
                d = Dictionary{};
                continue;
            }
            d.leftMin = std::max(2, leftMin);
            d.rightMin = std::max(2, rightMin);
            break;
        }
        return usable(d) ? &d : nullptr;
    }

private:
    static bool usable(const Dictionary& d) { return d.compiled || d.patterns != nullptr; }

    std::mutex mutex;
    std::string folder = "/usr/share/hyphen";
    std::map<std::string, Dictionary> loaded;
    std::vector<std::unique_ptr<HyphenDict, Freer>> kept;
};

UnicodeUtil::Ucs4Char lowerCase(UnicodeUtil::Ucs4Char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return c + 0x20;
    }
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs an upper-case letter with the next code,
        // even first except in 0x139 to 0x148 and 0x179 to 0x17E; 0x178 is Ÿ.
        if (c == 0x178) {
            return 0xFF;
        }
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (c % 2 == 1) == oddUpper ? c + 1 : c;
    }
    if (c >= 0x410 && c <= 0x42F) {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) {
        return c + 0x50;
    }
    return c;
}

Script scriptOf(UnicodeUtil::Ucs4Char c)
{
    if (c < 0x250 || (c >= 0x1E00 && c <= 0x1EFF)) {
        return Script::Latin;
    }
    return c >= 0x400 && c <= 0x52F ? Script::Cyrillic : Script::None;
}

// The lower-case letters in the dictionary's encoding; false when one has no
// place in it.
bool encode(const std::vector<UnicodeUtil::Ucs4Char>& letters, Charset charset, std::string& out)
{
    // Lower-case Cyrillic letters а to я in KOI8-R, from 0xC0 on.
    static const char16_t Koi8rLower[] = u"юабцдефгхийклмнопярстужвьызшэщчъ";
    // ISO 8859-2 from 0xA0 on.
    static const char16_t Latin2High[] = u"\u00A0Ą\u02D8Ł\u00A4ĽŚ\u00A7\u00A8ŠŞŤŹ\u00ADŽŻ\u00B0ą\u02DBł\u00B4ľśˇ\u00B8šşťź\u02DDžżŔÁÂĂÄĹĆÇČÉĘËĚÍÎĎĐŃŇÓÔŐÖ\u00D7ŘŮÚŰÜÝŢßŕáâăäĺćçčéęëěíîďđńňóôőö\u00F7řůúűüýţ\u02D9";
    out.clear();
    for (UnicodeUtil::Ucs4Char c : letters) {
        switch (charset) {
        case Charset::Utf8: {
            char bytes[4];
            out.append(bytes, static_cast<std::size_t>(UnicodeUtil::ucs4ToUtf8(bytes, c)));
            break;
        }
        case Charset::Latin1:
            if (c > 0xFF) {
                return false;
            }
            out.push_back(static_cast<char>(c));
            break;
        case Charset::Latin2: {
            if (c < 0xA0) {
                out.push_back(static_cast<char>(c));
                break;
            }
            const char16_t* at = std::char_traits<char16_t>::find(Latin2High, 96, static_cast<char16_t>(c));
            if (at == nullptr || c > 0xFFFF) {
                return false;
            }
            out.push_back(static_cast<char>(0xA0 + (at - Latin2High)));
            break;
        }
        case Charset::Koi8r: {
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                break;
            }
            if (c == 0x451) {
                out.push_back(static_cast<char>(0xA3));
                break;
            }
            const char16_t* at = std::char_traits<char16_t>::find(Koi8rLower, 32, static_cast<char16_t>(c));
            if (at == nullptr || c < 0x400) {
                return false;
            }
            out.push_back(static_cast<char>(0xC0 + (at - Koi8rLower)));
            break;
        }
        case Charset::Unknown:
            return false;
        }
    }
    return true;
}

const Known* knownFor(const std::string& language)
{
    for (const Known& known : Dictionaries) {
        if (language == known.language) {
            return &known;
        }
    }
    return nullptr;
}

// The dictionary of a word of the script in a text of the language tag.
const Known* dictionaryFor(Script script, const std::string& tag)
{
    const std::string language = Hyphenation::languageCode(tag);
    if (language == Hyphenation::NoLanguage) {
        return nullptr;
    }
    const auto in = [&](const auto& list) {
        return std::find_if(std::begin(list), std::end(list), [&](const char* l) { return language == l; }) !=
               std::end(list);
    };
    const Script ofLanguage = language.empty()            ? Script::None
                              : in(CyrillicLanguages)    ? Script::Cyrillic
                              : in(OtherScriptLanguages) ? Script::None
                                                         : Script::Latin;
    if (ofLanguage == script) {
        // A language of the word's own script: the dictionary of its region
        // ("pt-BR"), of the language, or none.
        std::string regional = UnicodeUtil::toLower(tag);
        std::replace(regional.begin(), regional.end(), '_', '-');
        const Known* known = knownFor(regional);
        return known != nullptr ? known : knownFor(language);
    }
    for (const Known& known : Dictionaries) {
        if (known.script == script) {
            return &known;
        }
    }
    return nullptr;
}

bool isApostrophe(UnicodeUtil::Ucs4Char c)
{
    return c == '\'' || c == 0x2019 || c == 0x2BC;
}

}  // namespace

std::string Hyphenation::languageCode(const std::string& tag)
{
    const std::size_t end = tag.find_first_of("-_");
    return UnicodeUtil::toLower(tag.substr(0, end));
}

void Hyphenation::setDictionaryFolder(const std::string& folder)
{
    Registry::instance().setFolder(folder);
}

void Hyphenation::handBackTables()
{
    // Only the pages wholly within the tables: those at either end hold other constants too.
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(lumenary_hyphen_tables) + page - 1) / page * page;
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(lumenary_hyphen_tables_end) / page * page;
    if (end > begin) {
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
    }
}

std::vector<bool> Hyphenation::breaks(const std::vector<std::string>& word, const std::string& language)
{
    const int n = static_cast<int>(word.size());
    if (n < 4) {
        return {};
    }
    // An apostrophe belongs to the word and reaches the dictionary as "'"
    // (the French, Italian and Ukrainian patterns know it), but no break
    // stands next to it. A word with a digit is a name, no word of a language.
    std::vector<UnicodeUtil::Ucs4Char> letters;
    letters.reserve(word.size());
    Script script = Script::None;
    for (const std::string& letter : word) {
        UnicodeUtil::Ucs4Char c = 0;
        if (UnicodeUtil::firstChar(c, letter) != static_cast<int>(letter.size())) {
            return {};
        }
        if (isApostrophe(c)) {
            letters.push_back('\'');
            continue;
        }
        const Script s = scriptOf(c);
        if (s == Script::None || (c >= '0' && c <= '9') || (script != Script::None && s != script)) {
            return {};
        }
        script = s;
        letters.push_back(lowerCase(c));
    }
    const Known* known = dictionaryFor(script, languageCode(language));
    const Dictionary* dictionary = known != nullptr ? Registry::instance().find(*known) : nullptr;
    std::string encoded;
    if (dictionary == nullptr || !encode(letters, dictionary->charset, encoded)) {
        return {};
    }
    const int size = static_cast<int>(encoded.size());
    std::vector<char> hyphens(static_cast<std::size_t>(size) + 5, 0);
    char** rep = nullptr;
    int* pos = nullptr;
    int* cut = nullptr;
    if (dictionary->compiled) {
        dictionary->compiled.hyphenate(encoded.data(), size, hyphens.data());
    } else {
        hnj_hyphen_hyphenate2(dictionary->patterns, encoded.data(), size, hyphens.data(), nullptr, &rep, &pos, &cut);
    }
    // Points are counted in letters (UTF-8 dictionaries count characters too).
    std::vector<bool> allowed(word.size(), false);
    for (int k = dictionary->leftMin; k <= n - dictionary->rightMin; ++k) {
        // A point that changes the letters around it (old German "ck") is not taken.
        const bool changes = rep != nullptr && rep[k - 1] != nullptr;
        const bool byApostrophe = letters[static_cast<std::size_t>(k - 1)] == '\'' ||
                                  letters[static_cast<std::size_t>(k)] == '\'';
        allowed[static_cast<std::size_t>(k)] =
            (hyphens[static_cast<std::size_t>(k - 1)] & 1) != 0 && !changes && !byApostrophe;
    }
    if (rep != nullptr) {
        for (int k = 0; k < size; ++k) {
            std::free(rep[k]);
        }
        std::free(rep);
        std::free(pos);
        std::free(cut);
    }
    return allowed;
}

int Hyphenation::lineBreak(const std::vector<std::string>& word, const std::string& language, int fits,
                           int firstOnRow, bool alone)
{
    const int n = static_cast<int>(word.size());
    const std::vector<bool> allowed = breaks(word, language);
    // A word no dictionary fits breaks only when it has the line to itself.
    for (int b = std::min(fits - 1, n - 2); !allowed.empty() && b >= std::max(firstOnRow + 1, 2); --b) {
        if (allowed[static_cast<std::size_t>(b)]) {
            return b;
        }
    }
    if (!alone) {
        return 0;
    }
    return std::clamp(fits - 1, std::min(firstOnRow + 1, fits), fits);
}

int Hyphenation::fittingBreak(const std::vector<std::string>& word, const std::string& language, int fits,
                              int firstOnRow, bool alone, bool tooLong, const std::function<bool(int)>& hyphenFits)
{
    const auto before = [&](int room) { return tooLong ? room - 1 : lineBreak(word, language, room, firstOnRow, alone); };
    int b = before(fits);
    while (b > 0 && takesHyphen(language) && !hyphenFits(b)) {
        const int earlier = before(b);
        // A word too long for a dictionary keeps a letter on the line.
        if (earlier >= b || (tooLong && earlier <= firstOnRow)) {
            break;
        }
        b = earlier;
    }
    return b;
}

bool Hyphenation::allows(const std::vector<std::string>& word, const std::string& language, int at)
{
    const std::vector<bool> allowed = breaks(word, language);
    return allowed.empty() || (at > 0 && at < static_cast<int>(allowed.size()) && allowed[static_cast<std::size_t>(at)]);
}

bool Hyphenation::takesHyphen(const std::string& language)
{
    return languageCode(language) != NoLanguage;
}

bool Hyphenation::isNamePart(const std::string& before2, const std::string& before1)
{
    // A path, an address or an option: "/etc", "@lists", "ftp.debian",
    // "--architecture", "-o"; not "e-mail" nor a sentence's end.
    if (before1 == "/" || before1 == "\\" || before1 == "_" || before1 == "@" || before1 == ":" || before1 == "=" ||
        before1 == "~") {
        return true;
    }
    if (before1 == ".") {
        return UnicodeUtil::isWordLetter(before2);
    }
    if (before1 == "-") {
        return before2.empty() || before2 == "-" || before2 == " ";
    }
    return false;
}

int Hyphenation::optionDashes(const std::string& before3, const std::string& before2, const std::string& before1)
{
    const auto tokenStart = [](const std::string& c) { return c.empty() || c == " "; };
    if (before1 != "-") {
        return 0;
    }
    if (before2 == "-") {
        return tokenStart(before3) ? 2 : 0;
    }
    return tokenStart(before2) ? 1 : 0;
}
