#include "app/foundation/http/JsonKeyCheck.h"

#include <QSet>
#include <QString>

#include <vector>

namespace {

// Deeper text is refused by the parser anyway.
constexpr std::size_t kMaxDepth = 1024;

struct Frame {
    bool object = false;
    bool expectKey = false;
    QSet<QString> keys;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the string whose opening quote is at json[*at]; leaves *at on the
// closing quote. False when the string does not end properly.
bool readString(const QByteArray& json, int* at, QString* text) {
    QByteArray raw;
    text->clear();
    for (int i = *at + 1; i < json.size(); ++i) {
        const char c = json[i];
        if (c == '"') {
            *text += QString::fromUtf8(raw);
            *at = i;
            return true;
        }
        if (c != '\\') {
            raw += c;
            continue;
        }
        if (++i >= json.size()) return false;
        const char e = json[i];
        char plain = 0;
        switch (e) {
        case '"': case '\\': case '/': plain = e; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        case 'u': {
            if (i + 4 >= json.size()) return false;
            int unit = 0;
            for (int k = 1; k <= 4; ++k) {
                const int digit = hexValue(json[i + k]);
                if (digit < 0) return false;
                unit = unit * 16 + digit;
            }
            i += 4;
            *text += QString::fromUtf8(raw);
            raw.clear();
            *text += QChar(ushort(unit));
            continue;
        }
        default: return false;
        }
        raw += plain;
    }
    return false;
}

}  // namespace

bool JsonKeyCheck::hasRepeatedKey(const QByteArray& json) {
    std::vector<Frame> stack;
    QString text;
    for (int i = 0; i < json.size(); ++i) {
        const char c = json[i];
        switch (c) {
        case '{':
        case '[':
            if (stack.size() >= kMaxDepth) return false;
            stack.emplace_back();
            stack.back().object = c == '{';
            stack.back().expectKey = c == '{';
            break;
        case '}':
        case ']':
            if (stack.empty()) return false;
            stack.pop_back();
            break;
        case ',':
            if (!stack.empty() && stack.back().object) stack.back().expectKey = true;
            break;
        case '"': {
            if (!readString(json, &i, &text)) return false;
            if (stack.empty() || !stack.back().expectKey) break;
            Frame& frame = stack.back();
            frame.expectKey = false;
            if (frame.keys.contains(text)) return true;
            frame.keys.insert(text);
            break;
        }
        default:
            break;
        }
    }
    return false;
}
