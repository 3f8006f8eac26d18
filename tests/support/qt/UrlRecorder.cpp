/*
 * Registers itself for each scheme, collects incoming URLs and unregisters when destroyed.
 */
#include "tests/support/qt/UrlRecorder.h"

#include <QDesktopServices>

UrlRecorder::UrlRecorder(QStringList schemes) : schemes(std::move(schemes)) {
    // The bare name would mean the moved-from parameter.
    for (const QString& scheme : this->schemes) QDesktopServices::setUrlHandler(scheme, this, "open");
}

UrlRecorder::~UrlRecorder() {
    for (const QString& scheme : schemes) QDesktopServices::unsetUrlHandler(scheme);
}

void UrlRecorder::open(const QUrl& url) { urls.append(url); }
