#pragma once

#include "shell/upgrade/UpGrade.h"

#include <QObject>

class AppService;
class QDialog;

// The start-up check for a newer version: when the API server reports one, a
// modal dialog offers to go on with this version or to open the web site's
// download page in the browser. Nothing is downloaded or installed here. A
// failed check shows nothing. UI thread.
class VersionService : public QObject {
    Q_OBJECT
public:
    VersionService(AppService* service, QObject* parent = nullptr);

    void upGrade();
    // The last record received (hasNewApp false before one arrives).
    const UpGrade& lastUpGrade() const { return last; }

signals:
    // The check is over: a failure, or the record handled (the dialog closed).
    void checkDone();

public slots:
    void loadUpGradeInfoFinish(UpGrade upGrade);
    // Opens "<site>/xiazai.html" when the site address is http(s).
    void downloadNewVersionFromWeb();

private:
    void showUpGradeDialog(const UpGrade& upGrade);

    AppService* service;
    UpGrade last;
};
