#include "library/import/TxtEncoding.h"

#include "core/foundation/text/UnicodeUtil.h"

#include <QTextCodec>

#include <algorithm>
#include <iterator>
#include <utility>

namespace {

const char* const Utf8Mark = "\xEF\xBB\xBF";

using Sequence = UnicodeUtil::Utf8Sequence;

// The well-formed sequence at a place of the bytes, in the lengths used here.
Sequence stepAt(const unsigned char* bytes, long left) {
    return UnicodeUtil::wellFormedSequence(bytes, static_cast<std::size_t>(left));
}

using Tally = UnicodeUtil::Utf8Tally;

Tally tally(const QByteArray& text, bool cutAtEnd) {
    return UnicodeUtil::tallyUtf8(text.constData(), static_cast<std::size_t>(text.size()), cutAtEnd);
}

// UTF-8 that is mostly well-formed: a bad byte or two in a book of characters.
bool mostlyUtf8(const Tally& counts) {
    return counts.illFormed == 0 || counts.characters >= 9 * counts.illFormed;
}

// The bytes with each ill-formed part replaced by U+FFFD and NUL bytes left
// out: no text holds them, and the reading core's pages cannot.
QByteArray wellFormed(const QByteArray& text) {
    static const QByteArray replacement("\xEF\xBF\xBD");
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
    const long size = text.size();
    QByteArray out;
    out.reserve(text.size() + 16);
    for (long at = 0; at < size;) {
        const Sequence step = stepAt(bytes + at, size - at);
        if (step.kind == Sequence::Character) {
            if (bytes[at] != 0) out.append(text.constData() + at, int(step.length));
            at += step.length;
        } else {
            out += replacement;
            at += step.kind == Sequence::Cut ? size - at : step.length;
        }
    }
    return out;
}

// UTF-16 without a mark by where its NUL bytes fall: ASCII characters have a
// NUL high byte, so in little-endian text they sit on odd positions. The NULs
// decide only against the text's own sequences: a few NULs in bytes that
// otherwise read as UTF-8 are stray bytes of a UTF-8 text, while UTF-16 either
// has a NUL in every other byte (Latin text) or reads as ill-formed UTF-8
// (CJK text, whose units are mostly not UTF-8 sequences).
QString utf16ByNuls(const QByteArray& sample, const Tally& asUtf8) {
    long even = 0;
    long odd = 0;
    for (int i = 0; i < sample.size(); ++i) {
        if (sample.at(i) != '\0') continue;
        if (i % 2 == 0)
            ++even;
        else
            ++odd;
    }
    const bool fewNuls = (even + odd) * 16 < sample.size();
    if (fewNuls && mostlyUtf8(asUtf8)) return QString();
    if (odd >= 2 && odd > 4 * even) return QStringLiteral("UTF16");
    if (even >= 2 && even > 4 * odd) return QStringLiteral("UTF16BE");
    return QString();
}

// Decoded text, each line trimmed and ended by a line feed.
QByteArray trimmedLines(const QString& text, int sizeHint) {
    QByteArray out;
    out.reserve(sizeHint + sizeHint / 2);
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
    // A final line feed ends the last line rather than starting an empty one.
    const int count = !lines.isEmpty() && lines.last().isEmpty() ? lines.size() - 1 : lines.size();
    for (int i = 0; i < count; ++i) {
        out += lines.at(i).trimmed().toUtf8();
        out += '\n';
    }
    return out;
}

// How much of a sample fits one legacy set badly, per character of it beyond
// ASCII: what a book in that set hardly holds (rare, reserved or
// user-defined characters, symbol rows, half-width katakana) or cannot hold
// (a byte no character begins or ends with). Text in another set fits badly
// for most of its characters; text in the set fits badly for a few.
struct Fit {
    long characters = 0;
    long bad = 0;
    double share() const { return characters == 0 ? 0.0 : double(bad) / double(characters); }
};

// The fit of bytes read as a double-byte set: `pair` tells whether a lead
// and a trail byte form one character, `common` whether it is one of the
// set's usual ones.
template <typename Pair, typename Common>
Fit doubleByteFit(const unsigned char* bytes, long size, Pair pair, Common common) {
    Fit fit;
    for (long at = 0; at < size;) {
        const unsigned char lead = bytes[at];
        if (lead < 0x80) {
            ++at;
            continue;
        }
        ++fit.characters;
        const unsigned char trail = at + 1 < size ? bytes[at + 1] : 0;
        const bool paired = pair(lead, trail);
        if (!paired || !common(lead, trail)) ++fit.bad;
        at += paired ? 2 : 1;
    }
    return fit;
}

// GBK as GB2312 books use it: punctuation rows A1-A3 and hanzi rows B0-F7.
Fit gbkFit(const unsigned char* bytes, long size) {
    return doubleByteFit(
        bytes, size,
        [](int lead, int trail) { return lead >= 0x81 && lead <= 0xFE && trail >= 0x40 && trail <= 0xFE && trail != 0x7F; },
        [](int lead, int trail) { return trail >= 0xA1 && ((lead >= 0xA1 && lead <= 0xA3) || (lead >= 0xB0 && lead <= 0xF7)); });
}

// Big5: symbols A140-A3BF and the common hanzi A440-C67E.
Fit big5Fit(const unsigned char* bytes, long size) {
    return doubleByteFit(
        bytes, size,
        [](int lead, int trail) {
            return lead >= 0xA1 && lead <= 0xF9 && ((trail >= 0x40 && trail <= 0x7E) || (trail >= 0xA1 && trail <= 0xFE));
        },
        [](int lead, int trail) {
            const int code = lead << 8 | trail;
            return (code >= 0xA140 && code <= 0xA3BF) || (code >= 0xA440 && code <= 0xC67E);
        });
}

// Shift_JIS: symbols and kana (leads 81-83) and the kanji (88-9F, E0-EA);
// a lone byte A1-DF is half-width katakana.
Fit shiftJisFit(const unsigned char* bytes, long size) {
    return doubleByteFit(
        bytes, size,
        [](int lead, int trail) {
            return ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && trail >= 0x40 && trail <= 0xFC &&
                   trail != 0x7F;
        },
        [](int lead, int) { return lead <= 0x83 || (lead >= 0x88 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xEA); });
}

// windows-1252 as Western text uses it: a letter beyond ASCII stands between
// ASCII ones, where the double-byte sets run their bytes together.
Fit westernFit(const unsigned char* bytes, long size) {
    Fit fit;
    for (long at = 0; at < size; ++at) {
        if (bytes[at] < 0x80) continue;
        ++fit.characters;
        const bool joined = (at > 0 && bytes[at - 1] >= 0x80) || (at + 1 < size && bytes[at + 1] >= 0x80);
        if (joined || bytes[at] < 0xA0) ++fit.bad;
    }
    return fit;
}

// The set a book in no Unicode form is most likely in: GB18030 (which holds
// GBK), unless the sample fits Big5, Shift_JIS or windows-1252 far better.
const char* legacyCodec(const QByteArray& sample) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(sample.constData());
    const long size = sample.size();
    const Fit gbk = gbkFit(bytes, size);
    // Too few characters to tell sets apart, or a book that fits GBK well.
    constexpr long FewCharacters = 8;
    if (gbk.characters < FewCharacters || gbk.share() < 0.1) return "GB18030";
    const std::pair<const char*, double> others[] = {{"Big5", big5Fit(bytes, size).share()},
                                                     {"Shift_JIS", shiftJisFit(bytes, size).share()},
                                                     {"windows-1252", westernFit(bytes, size).share()}};
    const auto* best = std::min_element(std::begin(others), std::end(others),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
    return best->second * 3 < gbk.share() ? best->first : "GB18030";
}

}  // namespace

bool TxtEncoding::isUtf8(const char* data, long length, bool cutAtEnd) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (long at = 0; at < length;) {
        const Sequence step = stepAt(bytes + at, length - at);
        if (step.kind == Sequence::IllFormed) return false;
        if (step.kind == Sequence::Cut) return cutAtEnd;
        at += step.length;
    }
    return true;
}

QString TxtEncoding::guess(const QByteArray& sample, bool truncated) {
    if (sample.startsWith("\xFE\xFF")) return QStringLiteral("UTF16BE");
    if (sample.startsWith("\xFF\xFE")) return QStringLiteral("UTF16");
    if (sample.startsWith(Utf8Mark)) return QStringLiteral("UTF-8");
    const Tally asUtf8 = tally(sample, truncated);
    const QString utf16 = utf16ByNuls(sample, asUtf8);
    if (!utf16.isEmpty()) return utf16;
    return mostlyUtf8(asUtf8) ? QStringLiteral("UTF-8") : QStringLiteral("ANSI");
}

QByteArray TxtEncoding::toUtf8(const QByteArray& content, const QString& guess, bool* converted) {
    if (guess == QLatin1String("UTF-8")) {
        // The guess saw the first bytes only: the whole book must bear it out.
        const Tally counts = tally(content, false);
        if (counts.illFormed == 0 && !content.contains('\0')) {
            *converted = false;
            return content;
        }
        // A book marked as UTF-8 stays UTF-8 whatever its bad bytes.
        if (mostlyUtf8(counts) || content.startsWith(Utf8Mark)) {
            *converted = true;
            return wellFormed(content);
        }
    }
    *converted = true;
    QString text;
    if (guess == QLatin1String("UTF16")) {
        const int mark = content.startsWith("\xFF\xFE") ? 2 : 0;
        text = QTextCodec::codecForName("UTF-16LE")->toUnicode(content.mid(mark));
    } else if (guess == QLatin1String("UTF16BE")) {
        const int mark = content.startsWith("\xFE\xFF") ? 2 : 0;
        text = QTextCodec::codecForName("UTF-16BE")->toUnicode(content.mid(mark));
    } else {
        // The book's start tells the sets apart; a scan of all of it would
        // cost a pass of its own.
        constexpr int SampleBytes = 64 * 1024;
        text = QTextCodec::codecForName(legacyCodec(content.left(SampleBytes)))->toUnicode(content);
    }
    return trimmedLines(text, content.size());
}
