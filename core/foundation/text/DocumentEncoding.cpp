#include "core/foundation/text/DocumentEncoding.h"

#include "core/foundation/text/UnicodeUtil.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

// How far into an HTML document a <meta> charset is looked for, as browsers do.
constexpr std::size_t MetaWindow = 1024;
// The longest set name taken from a document.
constexpr std::size_t NameLimit = 40;

const char* const ReplacementCharacter = "\xEF\xBF\xBD";

std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; });
    return result;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The name a document gives, as the converter knows it: empty for the sets the
// tokenizer reads itself and for a name that is no set's (only letters,
// digits and . _ : - are taken, so a name never reaches the converter as a
// path or an option).
std::string converterName(std::string_view declared)
{
    while (!declared.empty() && isSpace(declared.front())) declared.remove_prefix(1);
    while (!declared.empty() && isSpace(declared.back())) declared.remove_suffix(1);
    if (declared.empty() || declared.size() > NameLimit) return std::string();
    for (char c : declared) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '_' || c == ':' || c == '-';
        if (!allowed) return std::string();
    }
    const std::string name = lower(declared);
    for (const char* own : {"utf-8", "utf8", "us-ascii", "ascii", "iso-8859-1", "windows-1252"}) {
        if (name == own) return std::string();
    }
    // The names older tools wrote, as the widest set that holds them.
    static const std::pair<const char*, const char*> wider[] = {
        {"gb2312", "GB18030"}, {"gbk", "GB18030"}, {"x-gbk", "GB18030"}, {"cp936", "GB18030"},
        {"gb_2312-80", "GB18030"}, {"euc-cn", "GB18030"}, {"shift_jis", "CP932"}, {"shift-jis", "CP932"},
        {"sjis", "CP932"}, {"x-sjis", "CP932"}, {"ms_kanji", "CP932"}, {"windows-31j", "CP932"},
        {"euc-kr", "UHC"}, {"ks_c_5601-1987", "UHC"}, {"x-euc-tw", "EUC-TW"},
    };
    for (const auto& [alias, set] : wider) {
        if (name == alias) return set;
    }
    std::string upper(declared);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - ('a' - 'A')) : c; });
    return upper;
}

// A set named in text read a byte at a time: no 16- or 32-bit set's
// document, whatever it names, so such a name counts for none.
std::string byteSet(std::string named)
{
    for (const char* wide : {"UTF-16", "UTF-32", "UCS-2", "UCS-4", "UTF16", "UTF32"}) {
        if (named.rfind(wide, 0) == 0) return std::string();
    }
    return named;
}

// The value of `name=` at `from` in text, quoted or not.
std::string_view valueAfter(std::string_view text, std::size_t from)
{
    while (from < text.size() && isSpace(text[from])) ++from;
    if (from >= text.size() || text[from] != '=') return {};
    ++from;
    while (from < text.size() && isSpace(text[from])) ++from;
    char quote = 0;
    if (from < text.size() && (text[from] == '"' || text[from] == '\'')) quote = text[from++];
    // An unquoted value (as in a content attribute's "charset=gbk") ends at
    // a space, a quote, ';', '/' or '>'.
    const std::string_view stops = quote != 0 ? std::string_view(&quote, 1) : std::string_view(" \t\r\n\"';/>");
    const std::size_t end = std::min(text.find_first_of(stops, from), text.size());
    return text.substr(from, end - from);
}

} // namespace

std::string DocumentEncoding::ofXml(const char* head, std::size_t length)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(head);
    if (length >= 2) {
        if ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == '<' && bytes[1] == 0)) return "UTF-16LE";
        if ((bytes[0] == 0xFE && bytes[1] == 0xFF) || (bytes[0] == 0 && bytes[1] == '<')) return "UTF-16BE";
    }
    std::string_view text(head, length);
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::size_t close = text.find('>');
    if (text.substr(0, 5) != "<?xml" || close == std::string_view::npos) return std::string();
    const std::string declaration = lower(text.substr(0, close));
    const std::size_t at = declaration.find("encoding");
    if (at == std::string::npos) return std::string();
    return byteSet(converterName(valueAfter(text.substr(0, close), at + std::strlen("encoding"))));
}

std::string DocumentEncoding::ofHtml(std::string_view document)
{
    const std::string head = lower(document.substr(0, MetaWindow));
    for (std::size_t meta = head.find("<meta"); meta != std::string::npos; meta = head.find("<meta", meta + 5)) {
        const std::size_t end = std::min(head.find('>', meta), head.size());
        const std::size_t charset = head.find("charset", meta);
        if (charset != std::string::npos && charset < end) {
            return byteSet(converterName(valueAfter(document.substr(0, end), charset + std::strlen("charset"))));
        }
    }
    return std::string();
}

std::string DocumentEncoding::ofLanguage(std::string_view language)
{
    const std::string tag = lower(language);
    const std::string primary = tag.substr(0, tag.find_first_of("-_"));
    if (primary == "zh") {
        const bool traditional = tag.find("hant") != std::string::npos || tag.find("tw") != std::string::npos ||
                                 tag.find("hk") != std::string::npos || tag.find("mo") != std::string::npos;
        return traditional ? "BIG5-HKSCS" : "GB18030";
    }
    static const std::pair<const char*, const char*> sets[] = {
        {"ja", "CP932"},   {"ko", "UHC"},     {"ru", "CP1251"},  {"uk", "CP1251"}, {"be", "CP1251"},
        {"bg", "CP1251"},  {"sr", "CP1251"},  {"mk", "CP1251"},  {"pl", "CP1250"}, {"cs", "CP1250"},
        {"sk", "CP1250"},  {"hu", "CP1250"},  {"sl", "CP1250"},  {"hr", "CP1250"}, {"ro", "CP1250"},
        {"el", "CP1253"},  {"tr", "CP1254"},  {"he", "CP1255"},  {"ar", "CP1256"}, {"fa", "CP1256"},
        {"vi", "CP1258"},  {"th", "CP874"},
    };
    for (const auto& [code, set] : sets) {
        if (primary == code) return set;
    }
    return "CP1252";
}

bool DocumentEncoding::mostlyUtf8(std::string_view bytes)
{
    const UnicodeUtil::Utf8Tally counts = UnicodeUtil::tallyUtf8(bytes.data(), bytes.size(), false);
    return counts.characters > counts.illFormed;
}

bool DocumentEncoding::toUtf8(const std::string& charset, std::string_view bytes, std::string& text)
{
    text.clear();
    // UTF-8 beyond ASCII is no accident; ASCII alone may be a 7-bit set's
    // (ISO-2022-JP), which the converter reads.
    const bool wide = charset.rfind("UTF-16", 0) == 0;
    if (!wide && mostlyUtf8(bytes)) {
        text.assign(bytes);
    } else {
        const iconv_t converter = iconv_open("UTF-8", charset.c_str());
        if (converter == reinterpret_cast<iconv_t>(-1)) return false;
        text.reserve(bytes.size() + bytes.size() / 2);
        // A sequence the set does not map is skipped a code unit at a time.
        const std::size_t unit = wide ? 2 : 1;
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        char buffer[16 * 1024];
        for (bool flushed = false; !flushed;) {
            char* out = buffer;
            std::size_t outLeft = sizeof buffer;
            // With the input used up, a last call ends a stateful set's shift sequence.
            const std::size_t result = inLeft > 0 ? iconv(converter, &in, &inLeft, &out, &outLeft)
                                                  : iconv(converter, nullptr, nullptr, &out, &outLeft);
            const int error = errno;
            text.append(buffer, static_cast<std::size_t>(out - buffer));
            if (result != static_cast<std::size_t>(-1)) {
                flushed = inLeft == 0 && out == buffer;
                continue;
            }
            if (error == E2BIG) continue;
            // EILSEQ (no such sequence) or EINVAL (the input ends inside one).
            text.append(ReplacementCharacter);
            const std::size_t skip = std::min(unit, inLeft);
            in += skip;
            inLeft -= skip;
            if (skip == 0) break;
        }
        iconv_close(converter);
    }
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return true;
}
