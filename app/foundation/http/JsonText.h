#pragma once

#include <QString>

// Writing JSON text by hand (the request bodies and error texts have fixed
// shapes that QJsonDocument cannot reproduce), so string escaping lives here once.
class JsonText {
public:
    // The text as a JSON string literal, quotes included (RFC 8259 escaping).
    static QString quote(const QString& text);
    // The same escaping without the surrounding quotes.
    static QString escape(const QString& text);
    // True for an optional minus sign followed by one or more ASCII digits.
    static bool isInteger(const QString& text);
};
