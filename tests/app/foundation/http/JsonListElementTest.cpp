/*
 * Compares JsonListElement with a reference that refuses repeated keys and then parses with
 * QJsonDocument. A table of texts goes through both: first the verdicts must agree, then, for
 * accepted texts, the whole value and each member's value, type, text and conversions. A second
 * test reads several texts into one element to show that nothing of an earlier read remains.
 */
#include "app/foundation/http/JsonKeyCheck.h"
#include "app/foundation/http/JsonListElement.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// What the reply's reader made of one element before it was read in place: a
// repeated key refused, then QJsonDocument in an array. Null when refused.
QJsonValue parsedAsBefore(const QByteArray& text, bool* accepted) {
    // QJsonDocument takes only an array or an object at the top level in Qt 5, so the brackets let
    // a bare 3 or "t" be parsed as well. The element is then the array's first entry.
    const QByteArray wrapped = '[' + text + ']';
    QJsonParseError error{};
    // On a repeated key the parser is not run, so error still says NoError. The null document is
    // what marks the refusal, which is why the next statement tests both.
    const QJsonDocument document =
        JsonKeyCheck::hasRepeatedKey(wrapped) ? QJsonDocument() : QJsonDocument::fromJson(wrapped, &error);
    *accepted = !document.isNull() && error.error == QJsonParseError::NoError;
    return *accepted ? document.array().at(0) : QJsonValue();
}

// Each element is taken or refused as the parser takes or refuses it, and an
// element taken gives every member as the parser gives it, by value and as text.
TEST(JsonListElement, ReadsAndRefusesElementsAsTheParserDoes) {
    // The flag valid records what the parser does, not what the JSON grammar allows: 1. and .5 are
    // marked true because the parser accepts them.
    struct Case {
        const char* name;
        QByteArray text;
        bool valid;
    };
    // The brackets balance, so nothing but the depth can get this text refused.
    const QByteArray deep = QByteArray(2000, '[') + QByteArray(2000, ']');
    QByteArray many = "{";
    // Writes k0 to k4999 and leaves a trailing comma, so that each of the two texts can add its
    // own last member. The repeated one has to be made before many itself is closed.
    for (int i = 0; i < 5000; ++i) many += "\"k" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ',';
    const QByteArray manyRepeated = many + "\"k4321\":0}";
    many += "\"last\":\"x\"}";
    // In the raw literals a backslash reaches the reader as written. The cases with invalid UTF-8
    // or a control character use ordinary literals instead, where \xff becomes the single byte
    // itself.
    const Case cases[] = {
        {"plain members", R"({"a":1,"b":"x","c":true,"d":false,"e":null,"f":-2.5e3,"g":"","h":0})", true},
        {"spaces around everything", " {\n \"a\" :\t1 , \"b\" : \"x\" } \r\n", true},
        {"empty object", "{}", true},
        {"a record as the server writes it",
         R"({"bookId":12,"categoryId":0,"bookName":"书名 Ünïcode 🙂","author":"","fileType":5,"bookPath":null,)"
         R"("md5FileName":"0123456789abcdef0123456789abcdef.epub","source":"MAC","isUpload":1,"isDel":false,)"
         R"("updateDate":1700000000123,"fileHash":""})",
         true},
        {"numbers at the edges",
         R"({"a":-0,"b":123456789012345678,"c":9223372036854775807,"d":-9223372036854775808,)"
         R"("e":123456789012345678901234,"f":1E+2,"g":0.5e-3,"h":2147483648})",
         true},
        {"a number", "3", true},
        {"a text", R"("t")", true},
        {"a list", "[1,[2]]", true},
        {"null", "null", true},
        {"escapes in texts", R"({"s":"a\"b\\c\/\u00e9\n\ud83d\ude42","t":"\u0000"})", true},
        {"an escaped key", R"({"\u0062ookId":3})", true},
        {"nesting", R"({"o":{"k":[1,{"x":2}]},"n":1})", true},
        {"a repeated key", R"({"a":1,"b":2,"a":3})", false},
        {"a repeated key, one escaped", R"({"a":1,"\u0061":2})", false},
        {"a repeated key inside", R"({"o":{"k":1,"k":{"z":1}}})", false},
        {"a trailing comma", R"({"a":1,})", false},
        {"no colon", R"({"a" 1})", false},
        {"no value", R"({"a":})", false},
        {"unclosed", R"({"a":1)", false},
        {"an unclosed text", R"({"a":"x)", false},
        {"a bare key", "{a:1}", false},
        {"a single-quoted text", "{'a':1}", false},
        {"a broken literal", R"({"a":tru})", false},
        {"a leading zero", R"({"a":01})", false},
        {"a lone minus", R"({"a":-})", false},
        {"a plus", R"({"a":+1})", false},
        {"no digit after the point (the parser takes it)", R"({"a":1.})", true},
        {"no digit before the point (the parser takes it)", R"({"a":.5})", true},
        {"no digit before the point, negative (the parser takes it)", R"({"a":-.5})", true},
        {"no exponent digit", R"({"a":1e})", false},
        {"a point and an exponent, no digit (the parser takes it)", R"({"a":1.e5})", true},
        {"not a number", R"({"a":NaN})", false},
        {"infinity", R"({"a":-Infinity})", false},
        {"text after the object", R"({"a":"x"}x)", false},
        {"two values", R"({"a":1} {"b":2})", false},
        {"a bad escape (the parser takes it)", R"({"a":"\x"})", true},
        {"a short unicode escape", R"({"a":"\u12"})", false},
        {"invalid UTF-8", "{\"a\":\"\xff\"}", false},
        {"an overlong form", "{\"a\":\"\xc0\xaf\"}", false},
        {"an encoded surrogate", "{\"a\":\"\xed\xa0\x80\"}", false},
        {"a truncated sequence", "{\"a\":\"\xe4\xb8\"}", false},
        {"a raw control character (the parser takes it)", "{\"a\":\"x\x01y\"}", true},
        {"nesting beyond the parser's depth", deep, false},
        {"thousands of members", many, true},
        {"thousands of members, one repeated", manyRepeated, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool acceptedBefore = false;
        const QJsonValue expected = parsedAsBefore(c.text, &acceptedBefore);
        EXPECT_EQ(acceptedBefore, c.valid);  // the table states the parser's verdict
        JsonListElement element;
        EXPECT_EQ(element.read(c.text), acceptedBefore);
        if (!acceptedBefore) continue;
        EXPECT_EQ(element.toValue(), expected);
        // For an element that is not an object, such as 3 or a list, this is an empty object. The
        // only name then asked for is the missing one, and the element must answer as an empty
        // object does.
        const QJsonObject object = expected.toObject();
        // Asked for out of order too, and twice, and for a member it lacks.
        QStringList keys = object.keys();
        std::reverse(keys.begin(), keys.end());
        // For members a and b the order becomes b, a, a, b, missing. A reader that could only move
        // forward, or give each member once, would fail here.
        keys << object.keys() << QStringLiteral("missing");
        for (const QString& key : keys) {
            SCOPED_TRACE(key.toStdString());
            // QLatin1String keeps only a pointer and a length, so the converted key needs a
            // variable that lives as long as name does.
            const QByteArray latin = key.toLatin1();
            const QLatin1String name(latin.constData(), latin.size());
            EXPECT_EQ(element.value(name), object.value(key));
            EXPECT_EQ(element.value(name).type(), object.value(key).type());
            EXPECT_EQ(element.text(name), object.value(key).toString());
            // QString's == holds a null and an empty text to be equal, so nullness has to be
            // compared separately.
            EXPECT_EQ(element.text(name).isNull(), object.value(key).toString().isNull());
            // Covers the numbers that do not fit as well: 2147483648 is one more than an int can
            // hold, and both sides must fall back alike.
            EXPECT_EQ(element.value(name).toInt(), object.value(key).toInt());
            EXPECT_EQ(element.value(name).toVariant(), object.value(key).toVariant());
        }
    }
}

// One element read after another forgets the first: members, kind and all.
TEST(JsonListElement, AReadReplacesTheElementBefore) {
    // One element serves all the reads below, since leftovers could only show in a reused one.
    JsonListElement element;
    ASSERT_TRUE(element.read(R"({"a":1,"b":"x","c":2})"));
    EXPECT_EQ(element.value(QLatin1String("c")).toInt(), 2);
    // The same key now has an escaped text, so a correct answer is y, decoded from this text, and
    // not the x read before.
    ASSERT_TRUE(element.read(R"({"b":"\u0079"})"));
    EXPECT_EQ(element.text(QLatin1String("b")), QStringLiteral("y"));
    // Undefined means the member is absent, whereas a member written as null would have the type
    // Null. The a of the first text must therefore be gone, not merely emptied.
    EXPECT_EQ(element.value(QLatin1String("a")).type(), QJsonValue::Undefined);
    ASSERT_TRUE(element.read(R"({"a":5})"));
    EXPECT_EQ(element.value(QLatin1String("a")).toInt(), 5);
    EXPECT_EQ(element.value(QLatin1String("b")).type(), QJsonValue::Undefined);
    // A refusal must also come after successful reads. No member is asked for afterwards, so this
    // test sets no rule for what a refused read leaves behind.
    EXPECT_FALSE(element.read(R"({"a":5,"a":6})"));
}

}  // namespace
