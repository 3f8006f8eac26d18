#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QLatin1String>
#include <QString>
#include <QVarLengthArray>

// One element of a reply's list (JsonListStream), read as QJsonDocument reads
// it and refused where the reply's reader refuses it: text that is not JSON,
// an object that names a key twice. A list's record as a rule is an object of
// plain members (numbers, true, false, null, texts without escapes): that is
// read in place, its members found by name, without a document built for it;
// any other element is parsed by QJsonDocument.
class JsonListElement {
public:
    // Reads one element's text, which must outlive the element; false when
    // it is no JSON value or repeats a key.
    bool read(const QByteArray& elementText);
    // The member of that name of an element that is an object; Undefined when
    // it has none or is no object.
    QJsonValue value(QLatin1String name) const;
    // The member's text, as value(name).toString() gives it: empty when it is no text.
    QString text(QLatin1String name) const;
    // The whole element.
    QJsonValue toValue() const;

private:
    enum class Kind : char { Text, Integer, Real, True, False, Null };
    struct Member {
        int key = 0;
        int keySize = 0;
        // A text's bytes; a number's value below.
        int at = 0;
        int size = 0;
        Kind kind = Kind::Null;
        bool ascii = true;
        qint64 integer = 0;
        double real = 0;
    };

    // True when the text is an object of plain members, each read into members.
    bool readPlainObject();
    // The plain member of that name; null when there is none.
    const Member* member(QLatin1String name) const;
    QString textOf(const Member& member) const;
    // At the opening quote of a text without escapes in valid UTF-8: its
    // closing quote, or null.
    const char* readText(const char* at, bool* ascii) const;
    // At a number's first byte: its end, or null when it is none.
    const char* readNumber(const char* at, Member* member) const;

    QByteArray source;
    bool plain = false;
    QVarLengthArray<Member, 24> members;
    // Where the next look-up starts: members are asked for in the order the
    // server writes them, as a rule.
    mutable int nextMember = 0;
    // The element as QJsonDocument read it, where it is not a plain object.
    QJsonValue parsed;
};
