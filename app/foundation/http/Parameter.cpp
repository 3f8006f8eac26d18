/*
 * Builds request bodies from string maps, as JSON sections or as form pairs, and stores them in a
 * Parameter beside the url. The text functions return plain values; the build functions put such a
 * value in a new QString. QMap iterates in key order, so equal maps give equal text.
 */
#include "app/foundation/http/Parameter.h"

#include "app/foundation/http/JsonText.h"

#include <QByteArray>

void Parameter::buildJsonParameter(QString* url, QMap<QString, QMap<QString, QString>*>* parameters,
                                   Parameter* parameter) {
    parameter->url = url;
    // A null or empty map leaves body as it was, so jsonText is reached from here with at least
    // one section.
    if (parameters && !parameters->isEmpty()) parameter->body = new QString(jsonText(*parameters));
}

void Parameter::buildParameter(QString* url, QMap<QString, QString>* parameters, Parameter* parameter) {
    parameter->url = url;
    if (parameters && !parameters->isEmpty()) parameter->body = new QString(formText(*parameters));
}

QString Parameter::jsonText(const QMap<QString, QMap<QString, QString>*>& parameters) {
    QString text = QStringLiteral("{");
    for (auto section = parameters.cbegin(); section != parameters.cend(); ++section) {
        text += QLatin1Char('"') + JsonText::escape(section.key()) + QLatin1String("\": {");
        const QMap<QString, QString>* entries = section.value();
        // A null section is still written, as an empty object.
        if (entries) {
            bool first = true;
            for (auto entry = entries->cbegin(); entry != entries->cend(); ++entry) {
                if (!first) text += QLatin1Char(',');
                first = false;
                // A "timestamp" of 1700 is written as "timestamp":1700, while one of 17a becomes
                // "timestamp":"17a".
                text += JsonText::quote(entry.key()) + QLatin1Char(':');
                // Only a whole number goes out bare: anything else under this
                // key would let outside text break out of the JSON value.
                if (entry.key() == QLatin1String("timestamp") && JsonText::isInteger(entry.value()))
                    text += entry.value();
                else
                    text += JsonText::quote(entry.value());
            }
        }
        text += QLatin1String("},");
    }
    // Drops the comma after the last section. This counts on there being a section, as otherwise
    // the opening brace would go.
    text.chop(1);
    text += QLatin1Char('}');
    return text;
}

QString Parameter::formText(const QMap<QString, QString>& parameters) {
    // For example, a = "x y" and b = "1" give a=x%20y&b=1&.
    QString text;
    for (auto entry = parameters.cbegin(); entry != parameters.cend(); ++entry) {
        // QByteArray's default leaves exactly the RFC 3986 unreserved set alone.
        text += entry.key() + QLatin1Char('=')
            + QString::fromLatin1(entry.value().toUtf8().toPercentEncoding()) + QLatin1Char('&');
    }
    return text;
}
