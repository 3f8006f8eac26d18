#include "library/import/TxtEncoding.h"

#include "core/foundation/text/UnicodeUtil.h"

#include <QTextCodec>

namespace {

const char* const Utf8Mark = "\xEF\xBB\xBF";

using Sequence = UnicodeUtil::Utf8Sequence;

// The well-formed sequence at a place of the bytes, in the lengths used here.
Sequence stepAt(const unsigned char* bytes, long left) {
    return UnicodeUtil::wellFormedSequence(bytes, static_cast<std::size_t>(left));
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
        const Sequence step = stepAt(bytes + at, size - at);
        if (step.kind == Sequence::Character && step.length > 1) ++counts.characters;
        if (step.kind == Sequence::IllFormed || (step.kind == Sequence::Cut && !cutAtEnd)) ++counts.illFormed;
        at += step.kind == Sequence::Cut ? size - at : step.length;
    }
    return counts;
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
        text = QTextCodec::codecForName("GB18030")->toUnicode(content);
    }
    return trimmedLines(text, content.size());
}
