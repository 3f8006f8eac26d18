/*
 * Turns a failed reply into the checkCodeFail signal, logging its message first; a successful
 * reply is dropped.
 */
#include "account/job/CheckCodeResultService.h"

#include <QDebug>

void CheckCodeResultService::onSuccess(QByteArray) {}

void CheckCodeResultService::onFail(int, QString message) {
    qDebug().noquote() << "CheckCodeResultService::onFail  " + message;
    emit checkCodeFail(message);
}
