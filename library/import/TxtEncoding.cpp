#include "library/import/TxtEncoding.h"

#include <QTextCodec>

namespace {

const char* const Utf8Mark = "\xEF\xBB\xBF";

// What starts at one position of UTF-8 bytes.
enum class Kind {
    Character,  // a well-formed character of `length` bytes
    IllFormed,  // the longest ill-formed part there, `length` bytes, to be skipped as one
    Cut,        // the start of a well-formed character that the end of the bytes cuts
};

struct Step {
    Kind kind;
    long length;
};

// The well-formed sequences of the Unicode standard: the lead byte decides the
// length and the range of the second byte, which keeps out overlong forms
// (C0, C1, E0 80-9F, F0 80-8F), surrogates (ED A0-BF) and values above
// U+10FFFF (F4 90-BF, F5-FF).
Step stepAt(const unsigned char* bytes, long left) {
    const unsigned char lead = bytes[0];
    if (lead < 0x80) return {Kind::Character, 1};
    int length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {Kind::IllFormed, 1};
    }
    for (long i = 1; i < length; ++i) {
        if (i >= left) return {Kind::Cut, i};
        const unsigned char next = bytes[i];
        const bool inRange = i == 1 ? next >= low && next <= high : next >= 0x80 && next <= 0xBF;
        if (!inRange) return {Kind::IllFormed, i};
    }
    return {Kind::Character, length};
}

// Multi-byte characters and ill-formed parts of the bytes; ASCII counts in neither.
struct Tally {
    long characters = 0;
    long illFormed = 0;
};

// A character cut by the end counts as ill-formed unless the bytes go on beyond it.
Tally tally(const QByteArray& text, bool cutAtEnd) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
    const long size = text.size();
    Tally counts;
    for (long at = 0; at < size;) {
        const Step step = stepAt(bytes + at, size - at);
        if (step.kind == Kind::Character && step.length > 1) ++counts.characters;
        if (step.kind == Kind::IllFormed || (step.kind == Kind::Cut && !cutAtEnd)) ++counts.illFormed;
        at += step.kind == Kind::Cut ? size - at : step.length;
    }
    return counts;
}

// UTF-8 that is mostly well-formed: a bad byte or two in a book of characters.
bool mostlyUtf8(const Tally& counts) {
    return counts.illFormed == 0 || counts.characters >= 9 * counts.illFormed;
}

// The bytes with each ill-formed part replaced by U+FFFD.
QByteArray wellFormed(const QByteArray& text) {
    static const QByteArray replacement("\xEF\xBF\xBD");
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.constData());
    const long size = text.size();
    QByteArray out;
    out.reserve(text.size() + 16);
    for (long at = 0; at < size;) {
        const Step step = stepAt(bytes + at, size - at);
        if (step.kind == Kind::Character) {
            out.append(text.constData() + at, int(step.length));
            at += step.length;
        } else {
            out += replacement;
            at += step.kind == Kind::Cut ? size - at : step.length;
        }
    }
    return out;
}

// UTF-16 without a mark by where its NUL bytes fall: ASCII characters have a
// NUL high byte, so in little-endian text they sit on odd positions. A stray
// NUL or two in 8-bit text decides nothing.
QString utf16ByNuls(const QByteArray& sample) {
    long even = 0;
    long odd = 0;
    for (int i = 0; i < sample.size(); ++i) {
        if (sample.at(i) != '\0') continue;
        if (i % 2 == 0)
            ++even;
        else
            ++odd;
    }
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

}  // namespace

bool TxtEncoding::isUtf8(const char* data, long length, bool cutAtEnd) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (long at = 0; at < length;) {
        const Step step = stepAt(bytes + at, length - at);
        if (step.kind == Kind::IllFormed) return false;
        if (step.kind == Kind::Cut) return cutAtEnd;
        at += step.length;
    }
    return true;
}

QString TxtEncoding::guess(const QByteArray& sample, bool truncated) {
    if (sample.startsWith("\xFE\xFF")) return QStringLiteral("UTF16BE");
    if (sample.startsWith("\xFF\xFE")) return QStringLiteral("UTF16");
    if (sample.startsWith(Utf8Mark)) return QStringLiteral("UTF-8");
    const QString utf16 = utf16ByNuls(sample);
    if (!utf16.isEmpty()) return utf16;
    return mostlyUtf8(tally(sample, truncated)) ? QStringLiteral("UTF-8") : QStringLiteral("ANSI");
}

QByteArray TxtEncoding::toUtf8(const QByteArray& content, const QString& guess, bool* converted) {
    if (guess == QLatin1String("UTF-8")) {
        // The guess saw the first bytes only: the whole book must bear it out.
        const Tally counts = tally(content, false);
        if (counts.illFormed == 0) {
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
        text = QTextCodec::codecForName("GB18030")->toUnicode(content);
    }
    return trimmedLines(text, content.size());
}
