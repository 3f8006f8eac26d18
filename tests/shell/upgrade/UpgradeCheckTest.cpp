#include "app/foundation/config/ConfigBaseService.h"
#include "hub/AppService.h"
#include "shell/main/AppServiceBuilder.h"
#include "shell/settings/SiteAddress.h"
#include "shell/upgrade/VersionService.h"
#include "standin/StandInServer.h"
#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/RecordingPresenter.h"
#include "tests/support/qt/UrlRecorder.h"

#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The check against a stand-in server whose upgrade record the case sets;
// the browser is a recorder.
class UpgradeCheckTest : public ::testing::Test {
protected:
    // The server and the client's network settings are given the same string, as the requests are
    // signed with it.
    static constexpr const char* kSigning = "upgrade-test-signing";
    TempDir serverFolder;
    std::unique_ptr<standin::StandInServer> server;
    AppServiceBuilder builder;
    RecordingPresenter presenter;
    UrlRecorder browser;
    // Members are built in this order: the service needs the builder's appService(), and the spy
    // needs the service.
    VersionService versions{builder.appService()};
    QSignalSpy done{&versions, &VersionService::checkDone};
    QString appUrl;

    void SetUp() override {
        standin::StandInServer::Options options;
        options.dataDir = serverFolder.path() + "/data";
        options.signingString = kSigning;
        server = std::make_unique<standin::StandInServer>(options);
        server->start();
        // The addresses are asked of the server only after start(), once it is running.
        configureNetwork(QString::fromStdString(server->apiBase()), kSigning, 30);
        setSite(QString::fromStdString(server->siteBase()));
        appUrl = QString::fromStdString(server->resourceBase()) + "Lumenary-setup.bin";
    }
    void TearDown() override {
        configureNetwork({}, {}, 0);
        setSite({});
    }

    // An empty address removes the stored key rather than storing an empty text.
    static void setSite(const QString& address) {
        ConfigBaseService settings(AppConfigService::getDatabasePath());
        settings.reset("app", "appConfig");
        if (address.isEmpty())
            settings.deleteValueByName(SiteAddress::SiteBaseUrlKey);
        else
            settings.setStringValueByName(SiteAddress::SiteBaseUrlKey, address);
    }
    void offer(int upgradeNum, const std::string& desc = "新版本") {
        standin::UpgradeRecord record;
        record.upgradeNum = upgradeNum;
        record.desc = desc;
        record.appUrl = appUrl.toStdString();
        server->setUpgrade(record);
    }
    void check() {
        versions.upGrade();
        // Waits for a count of exactly one, so a case that checks more than once has to clear the
        // spy before each call.
        ASSERT_TRUE(waitFor([&] { return done.count() == 1; }));
    }
    bool installerFetched() const {
        for (const auto& request : server->requestLog())
            if (request.path.find("Lumenary-setup.bin") != std::string::npos) return true;
        return false;
    }
};
}  // namespace

TEST_F(UpgradeCheckTest, ANewVersionShowsTheDescriptionAsTextAndOpensTheDownloadPage) {
    offer(48, R"(<b>x</b><img src="file:a.png">)");
    int finishedBeforeClose = -1;
    QString desc;
    Qt::TextFormat format = Qt::AutoText;
    // The presenter calls this in place of showing the dialog to a user, so the clicks happen
    // while upGrade() is still handling the answer.
    presenter.onDialog = [&](QDialog* dialog) {
        int finished = 0;
        QObject::connect(dialog, &QDialog::finished, [&] { ++finished; });
        auto* label = dialog->findChild<QLabel*>("upGradeDesc");
        desc = label->text();
        format = label->textFormat();
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "去网站下载") {
                // Clicked twice to show that the button stays usable: the page is opened two times
                // and the dialog does not finish.
                button->click();
                button->click();
            }
        // Taken before the other button is pressed, since that one does close the dialog and would
        // raise the count.
        finishedBeforeClose = finished;
        for (QPushButton* button : dialog->findChildren<QPushButton*>())
            if (button->text() == "继续使用") button->click();
        return dialog->result();
    };

    check();

    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_TRUE(presenter.shown[0].text.contains("有新版本可以使用"));
    EXPECT_EQ(desc, R"(<b>x</b><img src="file:a.png">)");
    // As plain text the tags appear as letters, so the image named in the description is not
    // loaded.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_EQ(finishedBeforeClose, 0) << "the dialog stays open after 去网站下载";
    const QUrl page(QString::fromStdString(server->siteBase()) + "/xiazai.html");
    EXPECT_EQ(browser.urls, QList<QUrl>({page, page}));
    EXPECT_TRUE(versions.lastUpGrade().hasNewApp);
    EXPECT_EQ(versions.lastUpGrade().appUrl, appUrl);
    // The record names an installer on the same server, so a download would be in its request log;
    // only the page is opened.
    EXPECT_FALSE(installerFetched());

    const auto log = server->requestLog();
    const auto request = std::find_if(log.begin(), log.end(), [](const standin::LoggedRequest& r) {
        return r.path == "/api/appupgrade/v1/check";
    });
    ASSERT_NE(request, log.end());
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->headers.count("token"), 0u);
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(request->body)).object();
    // The client sends its own number, 47. An offer of 48 is therefore new, while the next case
    // offers 47 and gets no dialog.
    EXPECT_EQ(body["param"].toObject()["data"].toString(), "47");
}

TEST_F(UpgradeCheckTest, NoNewVersionARefusalOrNoServerShowNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    // The cases share one server, and the one that stops it comes last because it is not started
    // again.
    const Case cases[] = {
        {"hasNewApp false", [&] { offer(47); }},
        {"statusCode 901", [&] { offer(48); server->scriptFault("/api/appupgrade/v1/check", standin::Fault::status(901, "no")); }},
        {"server stopped", [&] { offer(48); server->stop(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Drops the signal of the turn before; otherwise the wait in check() would never see a
        // count of one again.
        done.clear();
        check();
        EXPECT_TRUE(presenter.shown.isEmpty());
        EXPECT_TRUE(browser.urls.isEmpty());
        server->clearFaults();
    }
    EXPECT_FALSE(installerFetched());
}

TEST_F(UpgradeCheckTest, TheDownloadPageOpensOnlyForAnHttpSite) {
    // No site at all, a local file and a script address: for none of them may the browser be
    // called, even when the download is asked for directly, without a check before it.
    for (const char* site : {"", "file:///etc", "javascript:alert(1)"}) {
        setSite(site);
        versions.downloadNewVersionFromWeb();
    }
    EXPECT_TRUE(browser.urls.isEmpty());
}

