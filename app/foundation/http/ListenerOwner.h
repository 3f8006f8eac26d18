#pragma once

#include "app/foundation/http/AbstractBusinessResultListener.h"

#include <QObject>

#include <memory>

// Frees the business listener of one request once its report is made. A job
// that is also a QObject lives on the thread that made it, where its signals'
// receivers are: it goes there (deleteLater), not on the request thread.
struct ListenerDeleter {
    void operator()(AbstractBusinessResultListener* listener) const
    {
        if (auto* object = dynamic_cast<QObject*>(listener)) {
            object->deleteLater();
        } else {
            delete listener;
        }
    }
};

using ListenerOwner = std::unique_ptr<AbstractBusinessResultListener, ListenerDeleter>;
