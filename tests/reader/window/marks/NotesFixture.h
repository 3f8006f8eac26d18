#pragma once

#include "tests/reader/window/OpenedWindow.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/AppPaths.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/http/ReaderNetworkSettings.h"
#include "app/foundation/widget/Button.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/stress/StressDBService.h"
#include "reader/engine/stress/StressQueryParameter.h"
#include "reader/engine/stress/TextStress.h"
#include "reader/window/dialog/SelectMenuUIService.h"
#include "reader/window/marks/StressUIService.h"
#include "standin/StandInServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/BackgroundWork.h"
#include "tests/support/qt/RecordingPresenter.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QThreadPool>

#include <memory>

// A signed-in reader of a small TXT book whose window talks to the stand-in
// servers, started in-process on 127.0.0.1; each device is a settings
// database of its own (as two HOME folders would be).
class NotesFixture : public ::testing::Test {
protected:
    static constexpr const char* kBookId = "42";

    void SetUp() override
    {
        startServer();
        user = server->createUser("13800000000", "secret-1");
        book = folder.write("poems.txt", bookText());
        useDevice(deviceA);
    }
    void TearDown() override
    {
        finishJobs();
        AppPaths::setDatabaseFilePath(deviceA.path());
    }

    static std::string bookText()
    {
        std::string text;
        for (int i = 0; i < 40; ++i) {
            text += "The river runs past the old mill and the willows lean over the water in the morning light.\n\n";
        }
        return text;
    }

    void startServer()
    {
        standin::StandInServer::Options options;
        options.dataDir = serverFolder.path() + "/data";
        options.passwordIterations = 1000;
        server = std::make_unique<standin::StandInServer>(options);
        server->start();
    }
    // The server again on its data, at a new port the devices are told of.
    void restartServer()
    {
        server.reset();
        startServer();
        configure();
    }

    // Makes the device's settings database the application's and points it
    // at the stand-in; requests give up after timeoutSeconds without progress.
    void useDevice(const TestDatabase& device, int timeoutSeconds = 30)
    {
        finishJobs();
        AppPaths::setDatabaseFilePath(device.path());
        this->timeoutSeconds = timeoutSeconds;
        configure();
    }
    void configure()
    {
        ConfigBaseService settings(AppConfigService::getDatabasePath());
        settings.init();
        settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
        settings.setStringValueByName(ReaderNetworkSettings::NoteBaseUrlKey, QString::fromStdString(server->noteBase()));
        settings.setStringValueByName(ReaderNetworkSettings::TranslationBaseUrlKey,
                                      QString::fromStdString(server->translateBase()));
        settings.setStringValueByName(NetworkSettings::TimeoutSecondsKey, QString::number(timeoutSeconds));
        ReaderNetworkSettings::reload();
        NetworkSettings::reload();
    }

    QString uid() const { return QString::number(user.uid); }
    QString userToken() const { return QString::fromStdString(user.token); }
    SDKParaInfo parameters() const
    {
        return SDKParaInfo(uid(), ReaderNetworkSettings::noteAppId(), ReaderNetworkSettings::noteAppKey(), userToken());
    }

    std::unique_ptr<OpenedWindow> open(const QString& userId = QString())
    {
        OpenedWindow::Options options;
        options.userId = userId.isEmpty() ? uid() : userId;
        if (options.userId == uid()) options.userToken = userToken();
        auto window = std::make_unique<OpenedWindow>(book, kBookId, options);
        EXPECT_TRUE(window->waitForPage());
        // The window fetches the book's marks as it opens: that answer comes
        // first, or a fault a test scripts next would answer the window's
        // fetch in place of the test's own request.
        settle(*window);
        return window;
    }
    static bool waitFor(const std::function<bool()>& condition) { return OpenedWindow::waitFor(condition); }
    // Every note and translation request answered (a request reports on its
    // own thread before that thread is free) and every job of the shared
    // pools ended, then what they posted delivered. A device's database is
    // made the application's only after this: a late answer would write into
    // it (every table opens the application's file of the moment).
    static void finishJobs()
    {
        BackgroundWork::waitForDone();
        QCoreApplication::processEvents();
    }
    // Every request answered and every answer delivered.
    static void settle(OpenedWindow& window)
    {
        if (window.reader->getReaderService()) {
            window.reader->getReaderService()->getAbstractReadService()->getPool()->waitForDone();
        }
        finishJobs();
        QCoreApplication::processEvents();
    }
    // Closes the window and waits for the closing push's answer, merged into
    // the local table.
    static void close(std::unique_ptr<OpenedWindow>& window)
    {
        window.reset();
        finishJobs();
    }

    // A fresh mark over `length` elements of the shown page's first paragraph,
    // as the engine hands it to the menu (the window owns it).
    static Stress* freshMark(OpenedWindow& window, int from, int length = 4,
                             const QString& content = QStringLiteral("the river"))
    {
        return window.freshMark(from, length, content);
    }
    // A mark made a highlight through the menu and stored as the menu goes.
    static Stress* highlight(OpenedWindow& window, int from, const QString& action = QStringLiteral("stress"))
    {
        Stress* mark = freshMark(window, from);
        window.reader->showSelectMenu(mark, false, QPoint(100, 100));
        window.reader->getSelectMenu()->actionButton(action)->click();
        window.reader->runClose();
        return mark;
    }
    static void click(OpenedWindow& window, const QString& action)
    {
        window.reader->getSelectMenu()->actionButton(action)->click();
    }

    // Answers the upload question with the button of that text.
    void answerUpload(const QString& text)
    {
        presenter.onDialog = [text](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == text) button->click();
            }
            return 0;
        };
    }
    QString lastInformation() const
    {
        for (int i = presenter.shown.size() - 1; i >= 0; --i) {
            if (presenter.shown[i].kind == QLatin1String("information")) return presenter.shown[i].text;
        }
        return QString();
    }
    // The upload button, answered "继续上传"; waits for the outcome's box.
    void manualPush(OpenedWindow& window)
    {
        answerUpload(QStringLiteral("继续上传"));
        const int shown = presenter.shown.size();
        window.reader->getStressUIService()->manualUploadStress();
        EXPECT_TRUE(waitFor([&] { return presenter.shown.size() >= shown + 2; }));
        settle(window);
    }

    // The device's rows of the book, deleted ones included.
    QList<Stress*> rows() const
    {
        QList<Stress*> all;
        StressDBService table;
        const std::string user8 = uid().toStdString();
        const std::string book8 = kBookId;
        StressQueryParameter parameter(&user8, &book8);
        table.loadStresses(&parameter, &all);
        QList<Stress*> deleted;
        table.loadStressesNoneUpload(QString::fromLatin1(kBookId), uid(), &deleted);
        for (Stress* row : deleted) {
            if (row->deleted == 1) all.append(row); else delete row;
        }
        return all;
    }
    int unsentRows() const
    {
        QList<Stress*> unsent;
        StressDBService().loadStressesNoneUpload(QString::fromLatin1(kBookId), uid(), &unsent);
        qDeleteAll(unsent);
        return unsent.size();
    }

    // A note-server request about the reader's book, as another of the
    // reader's devices sends it.
    httplib::Result noteRequest(const char* path, const std::string& bookId, httplib::Params form)
    {
        httplib::Client client("127.0.0.1", server->port());
        const std::string base = server->noteBase();
        const std::string prefix = base.substr(base.find('/', std::string("http://").size()));
        form.emplace("appID", ReaderNetworkSettings::DefaultNoteAppId);
        form.emplace("appKey", ReaderNetworkSettings::DefaultNoteAppKey);
        form.emplace("userId", uid().toStdString());
        form.emplace("token", user.token);
        form.emplace("bookId", bookId);
        return client.Post((prefix + path).c_str(), form);
    }
    // What the note server holds for the reader's book (tombstones included).
    QJsonArray serverMarks()
    {
        const auto reply = noteRequest(kFetch, kBookId, {{"lastUpdateTimes", "0"}});
        if (!reply) return QJsonArray();
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object().value("data").toArray();
    }
    QJsonArray liveServerMarks()
    {
        QJsonArray live;
        for (const QJsonValue& mark : serverMarks()) {
            if (mark.toObject().value("deleted").toInt() == 0) live.append(mark);
        }
        return live;
    }
    int requestsTo(const std::string& path) const
    {
        int count = 0;
        for (const standin::LoggedRequest& request : server->requestLog()) {
            if (request.path == path) ++count;
        }
        return count;
    }

    static constexpr const char* kFetch = "/reader/bookmark/fetch_new.shtml";
    static constexpr const char* kPush = "/reader/bookmark/pushMark_new.shtml";

    TestDatabase deviceA;
    TestDatabase deviceB;
    TempDir folder;
    TempDir serverFolder;
    std::unique_ptr<standin::StandInServer> server;
    standin::SeededUser user;
    std::string book;
    RecordingPresenter presenter;
    int timeoutSeconds = 30;
};
