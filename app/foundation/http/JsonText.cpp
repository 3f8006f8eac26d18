/*
 * Escapes text for JSON one UTF-16 unit at a time and tests whether a text is a plain integer.
 * quote wraps what escape returns, so both follow one set of rules.
 */
#include "app/foundation/http/JsonText.h"

QString JsonText::quote(const QString& text) {
    return QLatin1Char('"') + escape(text) + QLatin1Char('"');
}

QString JsonText::escape(const QString& text) {
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        const ushort u = c.unicode();
        switch (u) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\b': out += QLatin1String("\\b"); break;
        case '\f': out += QLatin1String("\\f"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default:
            if (u < 0x20)
                out += QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out;
}

bool JsonText::isInteger(const QString& text) {
    int i = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    // Refuses an empty text and a lone minus sign, which the loop would let through.
    if (i >= text.size()) return false;
    for (; i < text.size(); ++i) {
        const ushort u = text.at(i).unicode();
        if (u < '0' || u > '9') return false;
    }
    return true;
}
