/*
 * Passes a request's outcome on to the listener it owns, the body unchanged and an error as text;
 * without a listener the outcome is dropped.
 */
#include "reader/window/translate/TranslateResultListener.h"

#include "app/foundation/http/AbstractBusinessResultListener.h"

#include <QString>

TranslateResultListener::TranslateResultListener(AbstractBusinessResultListener* listener) : listener(listener) {}

TranslateResultListener::~TranslateResultListener() = default;

void TranslateResultListener::onSuccess(QByteArray body)
{
    if (listener) listener->onSuccess(body);
}

void TranslateResultListener::onFail(QByteArray error)
{
    if (listener) listener->onFail(0, QString::fromUtf8(error.constData()));
}
