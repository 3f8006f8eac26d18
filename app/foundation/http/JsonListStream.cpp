/*
 * Splits a reply into its envelope and the elements of its top-level "data" list, whatever the
 * chunk borders. For {"data":[1,{"a":2}],"n":3} the reader gets 1 and {"a":2}, and kept ends as
 * {"data":[],"n":3}. Two scanners take turns, chosen by place, and all their state lives in
 * members so that a chunk may end at any byte. They find borders without checking the JSON itself,
 * which is left to whoever parses the pieces.
 */
#include "app/foundation/http/JsonListStream.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstring>

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The first quote or backslash from at on; end when there is none.
const char* stringStop(const char* at, const char* end) {
    const auto* quote = static_cast<const char*>(std::memchr(at, '"', std::size_t(end - at)));
    const char* const stop = quote ? quote : end;
    // Searched up to the quote at most, so the rest of a long chunk is not scanned twice.
    const auto* backslash = static_cast<const char*>(std::memchr(at, '\\', std::size_t(stop - at)));
    return backslash ? backslash : stop;
}

}  // namespace

void JsonListStream::feed(const QByteArray& chunk) {
    const char* at = chunk.constData();
    const char* const end = at + chunk.size();
    while (at < end && !broken) {
        // Each scanner returns where the other must go on, or end when the chunk is used up.
        at = place == Place::Envelope ? readEnvelope(at, end) : readList(at, end);
    }
}

const char* JsonListStream::readEnvelope(const char* at, const char* end) {
    const char* const start = at;
    for (; at < end; ++at) {
        const char c = *at;
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
                if (inKey) {
                    inKey = false;
                    // Holds until the colon, which turns it into expectDataValue.
                    afterDataKey = keyIsData();
                }
                continue;
            }
            if (inKey) key += c;
            continue;
        }
        if (isSpace(c)) continue;
        // The expectation lasts for one byte that is not space: with "data":null the n clears it,
        // and the value stays in the envelope as ordinary text.
        const bool dataValue = expectDataValue;
        expectDataValue = false;
        switch (c) {
        case '"':
            inString = true;
            // Keys are collected at the top level alone, so a "data" inside a nested object is not
            // taken for the list.
            if (depth == 1 && topIsObject && expectKey) {
                inKey = true;
                expectKey = false;
                key.clear();
            }
            break;
        case '[':
            if (dataValue && depth == 1) {
                // The list begins: its brackets stay in the envelope, its elements go out.
                kept.append(start, int(at + 1 - start));
                // depth stays at 1: readList consumes the closing bracket, so this scanner does
                // not count it down.
                place = Place::ListStart;
                return at + 1;
            }
            ++depth;
            break;
        case '{':
            if (depth++ == 0) topIsObject = expectKey = true;
            break;
        case '}':
        case ']':
            --depth;
            break;
        case ',':
            if (depth == 1) expectKey = topIsObject;
            break;
        case ':':
            expectDataValue = depth == 1 && afterDataKey;
            afterDataKey = false;
            break;
        default:
            break;
        }
    }
    kept.append(start, int(at - start));
    return end;
}

const char* JsonListStream::readList(const char* at, const char* end) {
    // An element carried over from the last chunk goes on at this chunk's first byte.
    const char* elementStart = place == Place::Element ? at : nullptr;
    auto finishElement = [&](const char* last) {
        // An empty buffer means no earlier chunk holds a part of this element. A 12 cut into "1"
        // and "2," comes out of the buffer as 12.
        if (element.isEmpty()) {
            // Whole in this chunk: read in place.
            reader(QByteArray::fromRawData(elementStart, int(last - elementStart)));
        } else {
            element.append(elementStart, int(last - elementStart));
            reader(element);
            element.clear();
        }
        elementStart = nullptr;
        place = Place::AfterElement;
    };
    while (at < end) {
        const char c = *at;
        switch (place) {
        case Place::ListStart:
        case Place::AfterComma:
            if (isSpace(c)) break;
            // A closing bracket is accepted here for an empty list; after a comma, as in [1,], it
            // breaks the frame.
            if (c == ']' && place == Place::ListStart) {
                kept += ']';
                place = Place::Envelope;
                return at + 1;
            }
            if (c == ']' || c == ',' || c == '}' || c == ':') return breakFrame(end);
            place = Place::Element;
            elementStart = at;
            elementDepth = 0;
            elementInString = elementEscaped = false;
            scalar = false;
            continue;  // the element's first byte, read below
        case Place::AfterElement:
            if (isSpace(c)) break;
            if (c == ',') {
                place = Place::AfterComma;
            } else if (c == ']') {
                kept += ']';
                place = Place::Envelope;
                return at + 1;
            } else {
                return breakFrame(end);
            }
            break;
        case Place::Element:
            if (elementInString) {
                if (elementEscaped) {
                    elementEscaped = false;
                    break;
                }
                // Straight on to the string's next quote or backslash.
                at = stringStop(at, end);
                // The string runs on into the next chunk; the loop ends and the open piece is
                // saved below.
                if (at == end) continue;
                if (*at == '\\') {
                    elementEscaped = true;
                } else {
                    elementInString = false;
                    if (elementDepth == 0) finishElement(at + 1);
                }
                break;
            }
            if (scalar) {
                // A number or literal ends where the frame goes on; that byte is read again.
                if (isSpace(c) || c == ',' || c == ']') {
                    finishElement(at);
                    continue;
                }
                break;
            }
            switch (c) {
            case '"': elementInString = true; break;
            case '{':
            case '[': ++elementDepth; break;
            case '}':
            case ']':
                if (elementDepth == 0) return breakFrame(end);
                // Brackets are counted, not matched by kind: {] counts as a finished element, and
                // it is for the reader to refuse it.
                if (--elementDepth == 0) finishElement(at + 1);
                break;
            default:
                // Inside brackets such bytes need no care, since the depth decides where the
                // element ends.
                if (elementDepth == 0) scalar = true;
                break;
            }
            break;
        case Place::Envelope:
            break;
        }
        ++at;
    }
    // The chunk's bytes are the caller's, so an unfinished element is copied; finishElement has
    // cleared elementStart for a finished one.
    if (elementStart) element.append(elementStart, int(end - elementStart));
    return end;
}

bool JsonListStream::keyIsData() const {
    if (!key.contains('\\')) return key == "data";
    // Escapes are rare in a key: the parser reads it as it will read the envelope.
    const QJsonDocument decoded = QJsonDocument::fromJson("[\"" + key + "\"]");
    return decoded.array().at(0).toString() == QLatin1String("data");
}

// Returning end stops both the scanner and the loop in feed(), and the flag makes feed() ignore
// later chunks.
const char* JsonListStream::breakFrame(const char* end) {
    broken = true;
    element.clear();
    return end;
}
