#pragma once

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "hub/AppService.h"
#include "shell/main/AppServiceBuilder.h"
#include "tests/library/job/JobFixture.h"
#include "tests/support/qt/FakeHub.h"
#include "tests/support/qt/RecordingPresenter.h"
#include "tests/support/qt/UrlRecorder.h"

#include <QThreadPool>
#include <QUrl>

// The left panel's and title bar's cases: the stand-in's user signed in (in
// the account state and on a recording hub), the services of the
// application, a presenter that never blocks and a browser that records.
class PanelFixture : public JobFixture {
protected:
    AppServiceBuilder builder;
    FakeHub hub;
    RecordingPresenter presenter;

    UrlRecorder browser{{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("file")}};

    void SetUp() override {
        // The services' settings object points the database path at HOME's
        // file when it is made: the library's tables belong in the test's.
        AppPaths::setDatabaseFilePath(database.path());
        JobFixture::SetUp();
        hub.user.userId = userId;
        hub.user.userToken = token;
        hub.user.nickName = QStringLiteral("读者");
        hub.login = true;
        builder.appService()->getUserConfigService()->init(userId);
    }
    void TearDown() override {
        builder.appService()->getQThreadPool()->waitForDone();
        JobFixture::TearDown();
    }

    void signOut() {
        hub.user.userId = User::NoneLoginUserId;
        hub.user.userToken.clear();
        hub.login = false;
    }
    // An application setting in the test's database.
    static void setAppSetting(const QString& key, const QString& value) {
        ConfigBaseService settings(AppConfigService::getDatabasePath());
        settings.init();
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        settings.setStringValueByName(key, value);
    }
    // The texts the hub's message box was given, in order.
    QStringList messages() const {
        QStringList texts;
        for (const FakeHub::Call& call : hub.callsOf(QStringLiteral("showMessage")))
            if (call.arguments.value(0).type() == QVariant::String) texts.append(call.arguments.value(0).toString());
        return texts;
    }
    // The widget last handed to the hub's message box; the test owns it (the
    // real box would delete it with itself).
    QWidget* takeShownWidget() {
        const QList<FakeHub::Call> shown = hub.callsOf(QStringLiteral("showMessage"));
        for (int i = shown.size() - 1; i >= 0; --i)
            if (shown[i].arguments.value(0).canConvert<void*>() && shown[i].arguments.value(0).type() != QVariant::String)
                return static_cast<QWidget*>(shown[i].arguments.value(0).value<void*>());
        return nullptr;
    }
    // The widget of that object name below root.
    template <typename T = QWidget>
    static T* find(const QWidget* root, const char* name) {
        T* found = root->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    int count(const QString& name) const { return hub.callsOf(name).size(); }
    // Requests to the API path so far.
    int requests(const std::string& path) const {
        int n = 0;
        for (const standin::LoggedRequest& request : server->requestLog())
            if (request.path == path) ++n;
        return n;
    }
};
