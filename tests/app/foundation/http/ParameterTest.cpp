/*
 * Checks the text that Parameter's static builders produce from maps of names and values, as JSON
 * with named sections or as a percent-encoded form body. The helpers call a builder, take
 * ownership of the body it allocates and return a plain string, so the tests compare whole texts.
 * Expected strings are exact because QMap iterates in key order, which makes the output
 * independent of the order of insertion. One test calls the builders directly, to see which fields
 * of the Parameter they leave untouched.
 */
#include "app/foundation/http/Parameter.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Sections = QMap<QString, QMap<QString, QString>*>;

// Owns the inner maps, which Sections holds as raw pointers. The destructor deletes them after the
// test has read the built text, so the builder must not free the sections it is given.
struct OwnedSections {
    Sections sections;
    ~OwnedSections() { qDeleteAll(sections); }
    // Creates the section on first use, so a call whose result is ignored still leaves an empty
    // section in the map. Later calls with the same name return the same inner map.
    QMap<QString, QString>* section(const QString& name) {
        if (!sections.contains(name)) sections.insert(name, new QMap<QString, QString>());
        return sections.value(name);
    }
};

QString buildJson(Sections* sections) {
    QString url = QStringLiteral("http://127.0.0.1/api/x");
    Parameter parameter;
    Parameter::buildJsonParameter(&url, sections, &parameter);
    // The Parameter keeps the caller's pointer instead of a copy, so the url has to outlive it;
    // here both are locals of this function.
    EXPECT_EQ(parameter.url, &url);
    // The body is a heap string the caller must delete. A null body comes back as an empty string,
    // so this helper can't tell the two apart.
    std::unique_ptr<QString> body(parameter.body);
    return body ? *body : QString();
}

QString buildForm(QMap<QString, QString>* entries) {
    QString url = QStringLiteral("http://127.0.0.1/form");
    Parameter parameter;
    Parameter::buildParameter(&url, entries, &parameter);
    std::unique_ptr<QString> body(parameter.body);
    return body ? *body : QString();
}

TEST(ParameterJson, SectionsAndNamesInKeyOrderWithTheEnvelopeShape) {
    OwnedSections s;
    // Both sections and both pairs are inserted against key order: "param" before "commonData",
    // "uuid" before "bookId". The expected text has them sorted.
    s.section("param")->insert("uuid", "x");
    s.section("param")->insert("bookId", "12");
    s.section("commonData")->insert("timestamp", "1700000000000");
    s.section("commonData")->insert("terminal", "UnKnow");
    EXPECT_EQ(buildJson(&s.sections),
              "{\"commonData\": {\"terminal\":\"UnKnow\",\"timestamp\":1700000000000},"
              "\"param\": {\"bookId\":\"12\",\"uuid\":\"x\"}}");
}

// A value loses its quotes only if the name is exactly "timestamp" and the text is a whole number:
// 42 and -7 go bare, while 12.5, the empty text and the name "Timestamp" keep them.
TEST(ParameterJson, TimestampBareOnlyWhenExactNameAndWholeNumber) {
    struct Case {
        const char* name;
        const char* value;
        const char* expected;
    } cases[] = {
        {"timestamp", "42", "{\"param\": {\"timestamp\":42}}"},
        {"timestamp", "-7", "{\"param\": {\"timestamp\":-7}}"},
        {"Timestamp", "42", "{\"param\": {\"Timestamp\":\"42\"}}"},
        // Outside text under the key cannot break out of its value.
        {"timestamp", "1,\"admin\":true", "{\"param\": {\"timestamp\":\"1,\\\"admin\\\":true\"}}"},
        {"timestamp", "", "{\"param\": {\"timestamp\":\"\"}}"},
        {"timestamp", "12.5", "{\"param\": {\"timestamp\":\"12.5\"}}"},
    };
    for (const Case& c : cases) {
        OwnedSections s;
        s.section("param")->insert(c.name, c.value);
        EXPECT_EQ(buildJson(&s.sections), QString::fromUtf8(c.expected)) << c.name << " " << c.value;
    }
}

TEST(ParameterJson, AwkwardValuesRoundTripThroughAJsonParser) {
    // Covers quotes, backslashes, named and unnamed control characters, and characters outside
    // ASCII, one of them beyond the 16-bit range and so a surrogate pair in QString.
    const QString values[] = {
        QStringLiteral("a\"b"), QStringLiteral("back\\slash"), QStringLiteral("line\nfeed\r\ttab"),
        QString(QChar(0x01)) + QStringLiteral("ctl") + QChar(0x1f) + QChar('\b') + QChar('\f'),
        QStringLiteral("中文 and emoji \U0001F600"), QStringLiteral("</script>")};
    for (const QString& value : values) {
        OwnedSections s;
        s.section("param")->insert("v", value);
        const QString text = buildJson(&s.sections);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
        EXPECT_EQ(doc.object().value("param").toObject().value("v").toString(), value);
    }
    // The round trip accepts any valid escape, so one value is also held to its exact text.
    OwnedSections s;
    s.section("param")->insert("v", "a\"b");
    EXPECT_EQ(buildJson(&s.sections), "{\"param\": {\"v\":\"a\\\"b\"}}");
}

TEST(ParameterJson, EmptySectionIsAnEmptyObject) {
    OwnedSections s;
    s.section("commonData")->insert("terminal", "MAC");
    // Creates the section without entries; it must appear as {} and not be dropped.
    s.section("param");
    const QString text = buildJson(&s.sections);
    EXPECT_EQ(text, "{\"commonData\": {\"terminal\":\"MAC\"},\"param\": {}}");
    EXPECT_FALSE(QJsonDocument::fromJson(text.toUtf8()).isNull());
}

TEST(ParameterBuilders, NullOrEmptyMapSetsTheAddressAndLeavesTheBody) {
    QString url = QStringLiteral("http://127.0.0.1/");
    QString previous = QStringLiteral("kept");
    Sections emptySections;
    QMap<QString, QString> emptyEntries;

    // Starts with a body already set, to tell "left alone" from "set to null". The other three
    // start without one and must stay null.
    Parameter a(nullptr, &previous);
    Parameter::buildJsonParameter(&url, nullptr, &a);
    Parameter b;
    Parameter::buildJsonParameter(&url, &emptySections, &b);
    Parameter c;
    Parameter::buildParameter(&url, nullptr, &c);
    Parameter d;
    Parameter::buildParameter(&url, &emptyEntries, &d);
    for (Parameter* p : {&a, &b, &c, &d}) EXPECT_EQ(p->url, &url);
    EXPECT_EQ(a.body, &previous);
    EXPECT_EQ(b.body, nullptr);
    EXPECT_EQ(c.body, nullptr);
    EXPECT_EQ(d.body, nullptr);
}

TEST(ParameterForm, KeyOrderPercentEncodingAndTrailingAmpersand) {
    QMap<QString, QString> entries{{"to", "zh"}, {"q", "a b"}};
    EXPECT_EQ(buildForm(&entries), "q=a%20b&to=zh&");

    QMap<QString, QString> one{{"k", "v"}};
    EXPECT_EQ(buildForm(&one), "k=v&");

    // Of the ASCII signs, ~ - . _ stay as they are, while * + / & = % become escapes, for instance
    // + as %2B. The Chinese character is encoded as its three UTF-8 bytes, E4 B8 AD.
    QMap<QString, QString> special{{"a", "~-._*+/&=%"}, {"b", "中"}};
    EXPECT_EQ(buildForm(&special), "a=~-._%2A%2B%2F%26%3D%25&b=%E4%B8%AD&");
}

}  // namespace
