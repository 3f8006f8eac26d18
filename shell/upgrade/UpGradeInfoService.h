#pragma once

#include "app/foundation/http/AbstractService.h"

#include <QString>

class AbstractBusinessResultListener;

// The upgrade-check request to the API server. It carries no user token.
class UpGradeInfoService : public AbstractService {
    Q_OBJECT
public:
    // Shown in the title bar.
    static const QString AppVersion;
    // Identifies this build to the server.
    static const int AppUpGradeVersion;

    // POSTs "/api/appupgrade/v1/check" with param data = AppUpGradeVersion;
    // the request layer reports to the listener and then deletes it.
    void upGrade(AbstractBusinessResultListener* listener);
};
