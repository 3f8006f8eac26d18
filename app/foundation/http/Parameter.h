#pragma once

#include <QMap>
#include <QString>

// The body kind of a request, passed through the request layer as a plain int:
// 0 JSON ("application/json"), 1 URL-encoded form, 3 a ready text sent with the
// form content type. Other values get no content headers and no built body.
using ParameterType = int;

// What one HTTP request carries apart from its transport settings. Plain holder:
// the map and the strings belong to whoever made them.
class Parameter {
public:
    static constexpr ParameterType Json = 0;
    static constexpr ParameterType Form = 1;
    static constexpr ParameterType ReadyForm = 3;

    Parameter() = default;
    explicit Parameter(QString* url) : url(url) {}
    Parameter(QString* url, QString* body) : body(body), url(url) {}

    // Stores url; with a non-empty map stores a new QString (owned by the
    // caller) holding the JSON object of sections, in key order.
    static void buildJsonParameter(QString* url, QMap<QString, QMap<QString, QString>*>* parameters,
                                   Parameter* parameter);
    // The same for a URL-encoded form body; every entry ends with "&".
    static void buildParameter(QString* url, QMap<QString, QString>* parameters, Parameter* parameter);

    // The two bodies as values, for a non-empty map.
    static QString jsonText(const QMap<QString, QMap<QString, QString>*>& parameters);
    static QString formText(const QMap<QString, QString>& parameters);

    QMap<QString, QString>* headers = nullptr;
    QString* body = nullptr;
    QString* url = nullptr;
};
