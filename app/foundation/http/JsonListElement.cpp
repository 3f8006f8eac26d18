/*
 * Reads one JSON value in one of two ways and answers look-ups from whichever succeeded. The plain
 * reader walks the text once and notes offsets into source, so strings are built when they are
 * asked for. Whatever it declines is wrapped in an array, checked for repeated keys and parsed by
 * Qt. The plain flag records the outcome, and each public accessor branches on it.
 */
#include "app/foundation/http/JsonListElement.h"

#include "app/foundation/http/JsonKeyCheck.h"
#include "core/foundation/text/UnicodeUtil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdint>
#include <cstring>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipSpace(const char* at, const char* end) {
    while (at < end && isSpace(*at)) ++at;
    return at;
}

// The literal's end when the text at `at` spells it; null otherwise.
const char* literal(const char* at, const char* end, const char* word) {
    const auto size = static_cast<std::ptrdiff_t>(std::strlen(word));
    // The length is checked first, so the comparison does not run past the text.
    return end - at >= size && std::memcmp(at, word, std::size_t(size)) == 0 ? at + size : nullptr;
}

// ORs the bytes together and tests the high bits once at the end. The up to seven bytes left over
// land in the lowest byte of bits, which the mask covers too.
bool isAscii(const char* at, const char* end) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    std::uint64_t bits = 0;
    for (; end - at >= 8; at += 8) {
        std::uint64_t word;
        // Copied rather than read through a cast, since the text may start at an unaligned
        // address.
        std::memcpy(&word, at, sizeof word);
        bits |= word;
    }
    for (; at < end; ++at) bits |= static_cast<unsigned char>(*at);
    return (bits & kHighBits) == 0;
}

// UTF-8 as the parser takes it: no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool isUtf8(const char* at, const char* end) {
    const auto* byte = reinterpret_cast<const unsigned char*>(at);
    const auto* const last = reinterpret_cast<const unsigned char*>(end);
    while (byte < last) {
        const UnicodeUtil::Utf8Sequence sequence =
            UnicodeUtil::wellFormedSequence(byte, static_cast<std::size_t>(last - byte));
        if (sequence.kind != UnicodeUtil::Utf8Sequence::Character) return false;
        byte += sequence.length;
    }
    return true;
}

// The digits a 64-bit number always holds.
constexpr int kSafeDigits = 18;

// The members read in place at most: a record has a dozen. Their keys are
// compared pairwise, so an object of many more goes to the key check.
constexpr int kPlainMembers = 64;

}  // namespace

bool JsonListElement::read(const QByteArray& elementText) {
    source = elementText;
    members.clear();
    nextMember = 0;
    parsed = QJsonValue();
    plain = readPlainObject();
    if (plain) return true;
    // Whatever the plain reading does not take, invalid text included, is
    // judged by the parser: in an array, so that a number or a text parses as
    // well as an object.
    members.clear();
    // The scan may have stopped halfway, so its members are dropped before the parser takes over.
    const QByteArray wrapped = '[' + source + ']';
    if (JsonKeyCheck::hasRepeatedKey(wrapped)) return false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (document.isNull() || error.error != QJsonParseError::NoError) return false;
    parsed = document.array().at(0);
    return true;
}

// False means "not plain", which is not yet "invalid": read() then asks the parser. For
// {"a":1,"b":"x"} the members are a (key 2, keySize 1, Integer 1) and b (key 8, keySize 1, Text at
// 12, size 1).
bool JsonListElement::readPlainObject() {
    const char* const begin = source.constData();
    const char* const end = begin + source.size();
    const char* at = skipSpace(begin, end);
    if (at == end || *at != '{') return false;
    at = skipSpace(at + 1, end);
    if (at < end && *at == '}') return skipSpace(at + 1, end) == end;
    for (;;) {
        if (at == end || *at != '"') return false;
        // Checked before the next key is read, so 64 members still pass and a 65th sends the whole
        // object to the parser.
        if (members.size() == kPlainMembers) return false;
        Member member;
        bool asciiKey = true;
        const char* const keyEnd = readText(at, &asciiKey);
        if (!keyEnd) return false;
        member.key = int(at + 1 - begin);
        member.keySize = int(keyEnd - at - 1);
        // Keys without escapes are the same keys exactly when their bytes are.
        for (const Member& other : members) {
            // A repeat is not refused here: the object falls through to JsonKeyCheck, which makes
            // read() return false.
            if (other.keySize == member.keySize
                && std::memcmp(begin + other.key, begin + member.key, std::size_t(member.keySize)) == 0)
                return false;
        }
        at = skipSpace(keyEnd + 1, end);
        if (at == end || *at != ':') return false;
        at = skipSpace(at + 1, end);
        if (at == end) return false;
        switch (*at) {
        case '"': {
            const char* const textEnd = readText(at, &member.ascii);
            if (!textEnd) return false;
            member.kind = Kind::Text;
            member.at = int(at + 1 - begin);
            member.size = int(textEnd - at - 1);
            at = textEnd + 1;
            break;
        }
        case 't':
            member.kind = Kind::True;
            at = literal(at, end, "true");
            break;
        case 'f':
            member.kind = Kind::False;
            at = literal(at, end, "false");
            break;
        case 'n':
            member.kind = Kind::Null;
            at = literal(at, end, "null");
            break;
        case '{':
        case '[':
            // One nested object or list is enough to hand the whole element to the parser.
            return false;
        default:
            at = readNumber(at, &member);
            break;
        }
        // Null comes from a misspelt literal or a bad number. Something like truex gets past here
        // and fails below, where a comma or brace must follow.
        if (!at) return false;
        members.append(member);
        at = skipSpace(at, end);
        if (at == end) return false;
        if (*at == '}') return skipSpace(at + 1, end) == end;
        if (*at != ',') return false;
        // The loop demands a quote next, so a trailing comma as in {"a":1,} is not taken as plain.
        at = skipSpace(at + 1, end);
    }
}

const char* JsonListElement::readText(const char* at, bool* ascii) const {
    const char* const first = at + 1;
    const char* const end = source.constData() + source.size();
    const auto* const quote = static_cast<const char*>(std::memchr(first, '"', std::size_t(end - first)));
    // A backslash before the quote means an escape, and the quote found may itself be the escaped
    // one, so the text is left to the parser.
    if (!quote || std::memchr(first, '\\', std::size_t(quote - first))) return nullptr;
    *ascii = isAscii(first, quote);
    // The UTF-8 check is needed for text with high bytes; ASCII is valid as it stands.
    return *ascii || isUtf8(first, quote) ? quote : nullptr;
}

const char* JsonListElement::readNumber(const char* at, Member* member) const {
    // JSON's number grammar, strictly: whatever else (".5", "1.", "-", "+1")
    // is left to the parser, which refuses it. The value is converted as the
    // parser converts it (a whole number to 64 bits where it fits).
    const char* const end = source.constData() + source.size();
    auto digitsFrom = [end](const char* from) {
        while (from < end && isDigit(*from)) ++from;
        return from;
    };
    const char* last = at;
    const bool negative = last < end && *last == '-';
    if (negative) ++last;
    const char* const digits = last;
    if (last == end || !isDigit(*last)) return nullptr;
    // A leading zero stands alone: for 012 the number ends after the 0, and the caller then meets
    // a 1 where it needs a comma or brace.
    last = *last == '0' ? last + 1 : digitsFrom(last);
    const char* const wholeEnd = last;
    if (last < end && *last == '.') {
        last = digitsFrom(++last);
        // With no digit after the point, last[-1] is the point itself.
        if (!isDigit(last[-1])) return nullptr;
    }
    if (last < end && (*last == 'e' || *last == 'E')) {
        ++last;
        if (last < end && (*last == '-' || *last == '+')) ++last;
        const char* const exponent = last;
        last = digitsFrom(last);
        if (last == exponent) return nullptr;
    }
    // Inside an object something must follow the number, at the least the closing brace.
    if (last == end) return nullptr;
    const bool whole = last == wholeEnd;
    // Up to 18 digits, the sign not counted, stay below 10^18 and so within qint64, negated or
    // not; the sum needs no overflow check.
    if (whole && last - digits <= kSafeDigits) {
        qint64 value = 0;
        for (const char* digit = digits; digit < last; ++digit) value = value * 10 + (*digit - '0');
        member->kind = Kind::Integer;
        member->integer = negative ? -value : value;
        return last;
    }
    const QByteArray number = QByteArray::fromRawData(at, int(last - at));
    bool ok = false;
    if (whole) {
        // Longer whole numbers may still fit: 9223372036854775807 becomes an Integer, while
        // 9223372036854775808 fails here and goes on as a Real.
        const qint64 value = number.toLongLong(&ok);
        if (ok) {
            member->kind = Kind::Integer;
            member->integer = value;
            return last;
        }
    }
    const double value = number.toDouble(&ok);
    if (!ok) return nullptr;
    member->kind = Kind::Real;
    member->real = value;
    return last;
}

// Searches from nextMember and wraps round, so look-ups in the text's order hit at the first
// comparison. With three members, a hit on the last sets nextMember to 3, and the next search
// starts at 3 % 3 = 0. An empty object skips the loop and with it the modulo by zero. A const
// look-up thus changes state, so one element must not be shared between threads without a lock.
const JsonListElement::Member* JsonListElement::member(QLatin1String name) const {
    const char* const begin = source.constData();
    const int count = members.size();
    for (int looked = 0; looked < count; ++looked) {
        const int index = (nextMember + looked) % count;
        const Member& candidate = members[index];
        if (candidate.keySize == name.size()
            && std::memcmp(begin + candidate.key, name.data(), std::size_t(candidate.keySize)) == 0) {
            nextMember = index + 1;
            return &candidate;
        }
    }
    return nullptr;
}

QJsonValue JsonListElement::value(QLatin1String name) const {
    // toObject() of a value that is no object is an empty object, so the look-up gives Undefined.
    if (!plain) return parsed.toObject().value(name);
    const Member* found = member(name);
    // Undefined marks a missing member, Null one that is written as null.
    if (!found) return QJsonValue(QJsonValue::Undefined);
    switch (found->kind) {
    case Kind::Text: return textOf(*found);
    case Kind::Integer: return QJsonValue(found->integer);
    case Kind::Real: return QJsonValue(found->real);
    case Kind::True: return QJsonValue(true);
    case Kind::False: return QJsonValue(false);
    case Kind::Null: break;
    }
    return QJsonValue(QJsonValue::Null);
}

QString JsonListElement::text(QLatin1String name) const {
    if (!plain) return parsed.toObject().value(name).toString();
    const Member* found = member(name);
    return found && found->kind == Kind::Text ? textOf(*found) : QString();
}

QString JsonListElement::textOf(const Member& member) const {
    const char* const bytes = source.constData() + member.at;
    // For bytes below 0x80 Latin-1 and UTF-8 decode alike, and Latin-1 needs no sequence decoding.
    return member.ascii ? QString::fromLatin1(bytes, member.size) : QString::fromUtf8(bytes, member.size);
}

QJsonValue JsonListElement::toValue() const {
    // A plain element has no document yet, so each call parses the text anew.
    return plain ? QJsonValue(QJsonDocument::fromJson(source).object()) : parsed;
}
