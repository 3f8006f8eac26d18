#pragma once

#include <QByteArray>

#include <functional>

// Reads a JSON reply object as it arrives, so that a long list never has to be
// held as one text: each element of the object's top-level member "data",
// when that is an array, goes out as its own text the moment it is complete;
// everything else is kept, with that array written as [], as the envelope.
// Only the frame of the list (where elements begin and end, the commas and
// brackets between them) is checked here: the caller parses each element and
// the envelope, which together are valid JSON exactly when the reply was.
// A text that is not an object passes whole into the envelope.
class JsonListStream {
public:
    using ElementReader = std::function<void(const QByteArray& element)>;

    explicit JsonListStream(ElementReader reader) : reader(std::move(reader)) {}

    // The next bytes of the reply. Once the list's frame is broken, the rest
    // is ignored.
    void feed(const QByteArray& chunk);
    // True when the list's frame was broken (the reply is not JSON).
    bool isBroken() const { return broken; }
    // The reply without the list's elements. A list still open (a reply cut
    // short) leaves it unterminated, so it does not parse.
    const QByteArray& envelope() const { return kept; }

private:
    enum class Place {
        // Outside the list: every byte is kept.
        Envelope,
        // In the list: before the first element, after an element, after a comma.
        ListStart,
        AfterElement,
        AfterComma,
        // Inside an element.
        Element,
    };

    // Each reads on from at and returns where it stopped: the end, or where
    // the list begins or ends.
    const char* readEnvelope(const char* at, const char* end);
    const char* readList(const char* at, const char* end);
    // The top-level key just read; true when it is "data".
    bool keyIsData() const;
    const char* breakFrame(const char* end);

    ElementReader reader;
    QByteArray kept;
    QByteArray element;
    QByteArray key;
    Place place = Place::Envelope;
    bool broken = false;

    // Outside the list: nesting, strings, and where the top object's keys are.
    int depth = 0;
    bool topIsObject = false;
    bool inString = false;
    bool escaped = false;
    bool expectKey = false;
    bool inKey = false;
    bool afterDataKey = false;
    bool expectDataValue = false;

    // Inside an element.
    int elementDepth = 0;
    bool elementInString = false;
    bool elementEscaped = false;
    bool scalar = false;
};
