#pragma once

#include "app/foundation/http/AbstractBusinessResultListener.h"
#include "app/foundation/http/BusinessService.h"

#include <QMap>
#include <QString>

// One translation of a marked text through the translation service: a form
// POST signed with the MD5 of id, text, salt and key. Reports the first
// "dst" of "trans_result" (empty when the answer has none) with the ticket it
// was given; an error object, text that is not JSON, a transport failure or
// a missing address fail with a message. Made with new; it goes with its
// request (translate() frees it at once when nothing is sent).
class TranslateService : public BusinessService, public AbstractBusinessResultListener {
    Q_OBJECT
public:
    TranslateService(QString content, int ticket);

    ~TranslateService() override;

    void translate(const QString& to);

    // The form of a request, in the order it is sent (ascending keys).
    static QMap<QString, QString> makeFields(const QString& appId, const QString& key, const QString& content,
                                             const QString& salt, const QString& to);
    static QString sign(const QString& appId, const QString& content, const QString& salt, const QString& key);

    void onSuccess(QByteArray body) override;
    void onFail(int code, QString message) override;
    void onProgress(qint64, qint64) override {}

signals:
    void finish(QString translation, int ticket);
    void fail(QString message);

private:
    QString content;
    int ticket;
};
