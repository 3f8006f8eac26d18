#include "library/import/TxtEncoding.h"

#include <QTextCodec>

namespace {
bool continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence a lead byte starts, 0 for a byte that starts none.
int sequenceLength(unsigned char byte) {
    if (byte < 0x80) return 1;
    if ((byte & 0xE0) == 0xC0) return 2;
    if ((byte & 0xF0) == 0xE0) return 3;
    if ((byte & 0xF8) == 0xF0) return 4;
    return 0;
}
}  // namespace

bool TxtEncoding::isUtf8(const char* data, long length, bool cutAtEnd) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    long at = 0;
    while (at < length) {
        const int size = sequenceLength(bytes[at]);
        if (size == 0) return false;
        for (int i = 1; i < size; ++i) {
            if (at + i >= length) return cutAtEnd;
            if (!continuation(bytes[at + i])) return false;
        }
        at += size;
    }
    return true;
}

QString TxtEncoding::guess(const QByteArray& sample, bool truncated) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(sample.constData());
    const int n = sample.size();
    if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return QStringLiteral("UTF16BE");
    if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return QStringLiteral("UTF16");
    return isUtf8(sample.constData(), n, truncated) ? QStringLiteral("UTF-8") : QStringLiteral("ANSI");
}

QByteArray TxtEncoding::toUtf8(const QByteArray& content, const QString& guess, bool* converted) {
    if (guess == QLatin1String("UTF-8") && isUtf8(content.constData(), content.size(), false)) {
        *converted = false;
        return content;
    }
    *converted = true;
    QString text;
    if (guess == QLatin1String("UTF16"))
        text = QTextCodec::codecForName("UTF-16LE")->toUnicode(content.mid(2));
    else if (guess == QLatin1String("UTF16BE"))
        text = QTextCodec::codecForName("UTF-16BE")->toUnicode(content.mid(2));
    else
        text = QTextCodec::codecForName("GB18030")->toUnicode(content);
    QByteArray out;
    out.reserve(content.size() + content.size() / 2);
    const QVector<QStringRef> lines = text.splitRef(QLatin1Char('\n'));
    // A final line feed ends the last line rather than starting an empty one.
    const int count = !lines.isEmpty() && lines.last().isEmpty() ? lines.size() - 1 : lines.size();
    for (int i = 0; i < count; ++i) {
        out += lines.at(i).trimmed().toUtf8();
        out += '\n';
    }
    return out;
}
