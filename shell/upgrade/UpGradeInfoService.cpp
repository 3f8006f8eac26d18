/*
 * Builds the upgrade-check request, whose "param" section carries the build number as text ("47"),
 * and leaves sending and reporting to the inherited start().
 */
#include "shell/upgrade/UpGradeInfoService.h"

const QString UpGradeInfoService::AppVersion = QStringLiteral("v3.1.0");
const int UpGradeInfoService::AppUpGradeVersion = 47;

void UpGradeInfoService::upGrade(AbstractBusinessResultListener* listener) {
    auto* param = new Fields{{QStringLiteral("data"), QString::number(AppUpGradeVersion)}};
    auto* body = new JsonSections{{QStringLiteral("commonData"), makeCommonParam()}, {QStringLiteral("param"), param}};
    start(baseUrl + QStringLiteral("/api/appupgrade/v1/check"), body, new Fields, listener);
}
