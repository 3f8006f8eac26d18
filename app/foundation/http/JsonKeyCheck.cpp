#include "app/foundation/http/JsonKeyCheck.h"

#include <QSet>
#include <QString>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Deeper text is refused by the parser anyway.
constexpr std::size_t kMaxDepth = 1024;
// An object's keys are compared one by one up to so many, and through a set beyond.
constexpr int kListedKeys = 16;

// A key as read: most keys are plain (ASCII without escapes) and are compared
// as they stand in the text; the others by their unescaped, decoded text.
struct Key {
    const char* raw = nullptr;
    int size = 0;
    QString text;

    QString decoded() const { return raw ? QString::fromLatin1(raw, size) : text; }
    bool operator==(const Key& other) const {
        if (raw && other.raw) return size == other.size && std::memcmp(raw, other.raw, std::size_t(size)) == 0;
        return decoded() == other.decoded();
    }
};

struct Frame {
    bool object = false;
    bool expectKey = false;
    // Where the object's keys begin in the list of keys read.
    std::size_t firstKey = 0;
    std::unique_ptr<QSet<QString>> manyKeys;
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

// Leaves *at on the closing quote of the string whose opening quote is at
// json[*at], checking its escapes as readString does; false when the string
// does not end properly. Value strings are only skipped: their text never counts.
bool skipString(const QByteArray& json, int* at) {
    const char* data = json.constData();
    const int size = json.size();
    for (int i = *at + 1; i < size; ++i) {
        const char c = data[i];
        if (c == '"') {
            *at = i;
            return true;
        }
        if (c != '\\') continue;
        if (++i >= size) return false;
        switch (data[i]) {
        case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
        case 'u':
            if (i + 4 >= size) return false;
            for (int k = 1; k <= 4; ++k) {
                if (hexValue(data[i + k]) < 0) return false;
            }
            i += 4;
            break;
        default: return false;
        }
    }
    return false;
}

bool readKey(const QByteArray& json, int* at, Key* key) {
    const char* data = json.constData();
    const int start = *at + 1;
    bool ascii = true;
    for (int i = start; i < json.size(); ++i) {
        const char c = data[i];
        if (c == '\\') {
            key->raw = nullptr;
            return readString(json, at, &key->text);
        }
        if (c == '"') {
            if (ascii) {
                key->raw = data + start;
                key->size = i - start;
            } else {
                key->raw = nullptr;
                key->text = QString::fromUtf8(data + start, i - start);
            }
            *at = i;
            return true;
        }
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    }
    return false;
}

// True when the object already holds the key; adds it otherwise.
bool repeats(Frame* frame, std::vector<Key>* keys, const Key& key) {
    if (frame->manyKeys) {
        const QString text = key.decoded();
        if (frame->manyKeys->contains(text)) return true;
        frame->manyKeys->insert(text);
        return false;
    }
    for (std::size_t k = frame->firstKey; k < keys->size(); ++k) {
        if ((*keys)[k] == key) return true;
    }
    keys->push_back(key);
    if (keys->size() - frame->firstKey > std::size_t(kListedKeys)) {
        frame->manyKeys = std::make_unique<QSet<QString>>();
        for (std::size_t k = frame->firstKey; k < keys->size(); ++k) frame->manyKeys->insert((*keys)[k].decoded());
        keys->resize(frame->firstKey);
    }
    return false;
}

}  // namespace

bool JsonKeyCheck::hasRepeatedKey(const QByteArray& json) {
    std::vector<Frame> stack;
    // The keys of the open objects, outer ones first.
    std::vector<Key> keys;
    Key key;
    const char* data = json.constData();
    for (int i = 0; i < json.size(); ++i) {
        const char c = data[i];
        switch (c) {
        case '{':
        case '[':
            if (stack.size() >= kMaxDepth) return false;
            stack.emplace_back();
            stack.back().object = c == '{';
            stack.back().expectKey = c == '{';
            stack.back().firstKey = keys.size();
            break;
        case '}':
        case ']':
            if (stack.empty()) return false;
            keys.resize(stack.back().firstKey);
            stack.pop_back();
            break;
        case ',':
            if (!stack.empty() && stack.back().object) stack.back().expectKey = true;
            break;
        case '"': {
            if (stack.empty() || !stack.back().expectKey) {
                if (!skipString(json, &i)) return false;
                break;
            }
            if (!readKey(json, &i, &key)) return false;
            Frame& frame = stack.back();
            frame.expectKey = false;
            if (repeats(&frame, &keys, key)) return true;
            break;
        }
        default:
            break;
        }
    }
    return false;
}
