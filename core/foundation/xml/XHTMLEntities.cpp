/*
 * Maps entity names to code points through one hash table, filled on the first lookup from three
 * lists in code point order and one of explicit pairs. The ordered lists hold names alone, and
 * addRun derives each code from the position, so inserting, dropping or moving a name there shifts
 * the codes of others. The table's keys are views of the string literals here, which last as long
 * as the program.
 */
#include "core/foundation/xml/XHTMLEntities.h"

#include <iterator>
#include <string_view>
#include <unordered_map>

namespace {

// The Latin-1 set names U+00A0 to U+00FF in code point order.
const char* const Latin1Names[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// The Greek capitals and small letters run in code point order, with gaps.
const char* const GreekCapitals[25] = {
    "Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta", "Eta", "Theta", "Iota", "Kappa", "Lambda", "Mu", "Nu",
    "Xi", "Omicron", "Pi", "Rho", nullptr, "Sigma", "Tau", "Upsilon", "Phi", "Chi", "Psi", "Omega",
};
// The slot that is null among the capitals holds "sigmaf" here, so both lists keep step: sigma has
// index 18 in each, giving 0x0391 + 18 = 0x03A3 and 0x03B1 + 18 = 0x03C3.
const char* const GreekSmall[25] = {
    "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta", "iota", "kappa", "lambda", "mu", "nu",
    "xi", "omicron", "pi", "rho", "sigmaf", "sigma", "tau", "upsilon", "phi", "chi", "psi", "omega",
};

// Carries its code with it, so unlike the names in the ordered lists these entries may stand in
// any order.
struct Entity {
    const char* name;
    char32_t code;
};

// The rest of the symbol set and the special set. XML's own five (amp, lt,
// gt, quot, apos) never reach here: the tokenizer resolves them.
const Entity Others[] = {
    {"fnof", 0x0192},     {"thetasym", 0x03D1}, {"upsih", 0x03D2},  {"piv", 0x03D6},    {"bull", 0x2022},
    {"hellip", 0x2026},   {"prime", 0x2032},    {"Prime", 0x2033},  {"oline", 0x203E},  {"frasl", 0x2044},
    {"weierp", 0x2118},   {"image", 0x2111},    {"real", 0x211C},   {"trade", 0x2122},  {"alefsym", 0x2135},
    {"larr", 0x2190},     {"uarr", 0x2191},     {"rarr", 0x2192},   {"darr", 0x2193},   {"harr", 0x2194},
    {"crarr", 0x21B5},    {"lArr", 0x21D0},     {"uArr", 0x21D1},   {"rArr", 0x21D2},   {"dArr", 0x21D3},
    {"hArr", 0x21D4},     {"forall", 0x2200},   {"part", 0x2202},   {"exist", 0x2203},  {"empty", 0x2205},
    {"nabla", 0x2207},    {"isin", 0x2208},     {"notin", 0x2209},  {"ni", 0x220B},     {"prod", 0x220F},
    {"sum", 0x2211},      {"minus", 0x2212},    {"lowast", 0x2217}, {"radic", 0x221A},  {"prop", 0x221D},
    {"infin", 0x221E},    {"ang", 0x2220},      {"and", 0x2227},    {"or", 0x2228},     {"cap", 0x2229},
    {"cup", 0x222A},      {"int", 0x222B},      {"there4", 0x2234}, {"sim", 0x223C},    {"cong", 0x2245},
    {"asymp", 0x2248},    {"ne", 0x2260},       {"equiv", 0x2261},  {"le", 0x2264},     {"ge", 0x2265},
    {"sub", 0x2282},      {"sup", 0x2283},      {"nsub", 0x2284},   {"sube", 0x2286},   {"supe", 0x2287},
    {"oplus", 0x2295},    {"otimes", 0x2297},   {"perp", 0x22A5},   {"sdot", 0x22C5},   {"lceil", 0x2308},
    {"rceil", 0x2309},    {"lfloor", 0x230A},   {"rfloor", 0x230B}, {"lang", 0x2329},   {"rang", 0x232A},
    {"loz", 0x25CA},      {"spades", 0x2660},   {"clubs", 0x2663},  {"hearts", 0x2665}, {"diams", 0x2666},
    {"OElig", 0x0152},    {"oelig", 0x0153},    {"Scaron", 0x0160}, {"scaron", 0x0161}, {"Yuml", 0x0178},
    {"circ", 0x02C6},     {"tilde", 0x02DC},    {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009},
    {"zwnj", 0x200C},     {"zwj", 0x200D},      {"lrm", 0x200E},    {"rlm", 0x200F},    {"ndash", 0x2013},
    {"mdash", 0x2014},    {"lsquo", 0x2018},    {"rsquo", 0x2019},  {"sbquo", 0x201A},  {"ldquo", 0x201C},
    {"rdquo", 0x201D},    {"bdquo", 0x201E},    {"dagger", 0x2020}, {"Dagger", 0x2021}, {"permil", 0x2030},
    {"lsaquo", 0x2039},   {"rsaquo", 0x203A},   {"euro", 0x20AC},
};

using Table = std::unordered_map<std::string_view, char32_t>;

void addRun(Table& table, const char* const* names, std::size_t count, char32_t first)
{
    for (std::size_t i = 0; i < count; ++i) {
        // A null slot adds nothing but still uses up its position. With first at 0x00A0, "copy" at
        // index 9 gets 0x00A9.
        if (names[i] != nullptr) {
            // emplace keeps the entry already there, so a name listed twice would silently retain
            // its first code.
            table.emplace(names[i], first + static_cast<char32_t>(i));
        }
    }
}

const Table& table()
{
    // Built once, on the first call; C++ makes other threads arriving meanwhile wait, and
    // afterwards the table is only read.
    static const Table entities = [] {
        Table made;
        // The 96 names fill the range exactly: the last, at index 95, gets 0x00FF.
        addRun(made, Latin1Names, std::size(Latin1Names), 0x00A0);
        addRun(made, GreekCapitals, std::size(GreekCapitals), 0x0391);
        addRun(made, GreekSmall, std::size(GreekSmall), 0x03B1);
        for (const Entity& entity : Others) {
            made.emplace(entity.name, entity.code);
        }
        return made;
    }();
    return entities;
}

} // namespace

char32_t XHTMLEntities::codePoint(const char* name)
{
    // A string_view must not be made from a null pointer, so null is answered before the lookup.
    if (name == nullptr) {
        return 0;
    }
    // The name is expected without '&' and ';', as the keys have neither. It is only viewed during
    // the lookup, not kept.
    const auto found = table().find(name);
    // 0 can mean "not found" because no entry has that code.
    return found == table().end() ? 0 : found->second;
}
