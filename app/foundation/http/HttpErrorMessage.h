#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>

// The small JSON text a failed transfer reports instead of Qt's error number:
// {"code":<code>, "msg":"<message> "}. Codes: 1001 refused, 1002 time-out,
// 1003 any other listed error, 1000 an error without a text of its own.
class HttpErrorMessage {
public:
    static QString makeMessage(QNetworkReply::NetworkError error);
    // The message goes in as given (the table's texts need no escaping) and
    // gets the format's trailing blank.
    static QString makeJsonMessage(int code, QString message);
    // A local file of a transfer cannot be read or written (code 1003).
    static QString makeLocalFileMessage();
    // For a reply that failed with an HTTP error status: when the server sent
    // a JSON object with a non-empty "msg", that text (escaped, as sent) is the
    // message; otherwise the text of makeMessage.
    static QString makeReplyMessage(QNetworkReply::NetworkError error, const QByteArray& body);
};
