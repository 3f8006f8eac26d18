#pragma once

#include "account/ui/FeedBackDialog.h"
#include "account/ui/LoginDialog.h"
#include "account/ui/RegisterDialog.h"
#include "account/ui/UserMainUIService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"
#include "hub/AppService.h"
#include "tests/account/session/SessionTestSupport.h"
#include "tests/support/qt/FakeHub.h"

#include <QApplication>
#include <QComboBox>
#include <QThreadPool>
#include <QTimer>

#include <functional>

// The recording hub, with the current user the real hub hands out; a sign-in
// dialog it is asked for runs the test's step (the real hub opens one).
class DialogHub : public FakeHub {
public:
    std::function<void()> onShowLoginDialog;

    User* getUser() override {
        FakeHub::getUser();
        return UserService::USER;
    }
    void showLoginDialog() override {
        FakeHub::showLoginDialog();
        if (onShowLoginDialog) onShowLoginDialog();
    }
    QStringList messages() const {
        QStringList texts;
        for (const Call& call : callsOf(QStringLiteral("showMessage")))
            texts.append(call.arguments.value(0).toString());
        return texts;
    }
    QString lastMessage() const { return messages().value(messages().size() - 1); }
    int count(const QString& name) const { return callsOf(name).size(); }
};

// The account dialogs over the stand-in server (through the session fixture)
// and a recording hub, with the application's font family.
class AccountDialogTest : public SessionTest {
protected:
    static constexpr const char* kFont = "WenQuanYi Micro Hei";

    DialogHub hub;
    std::unique_ptr<AppService> app;
    std::unique_ptr<UserMainUIService> ui;

    void SetUp() override {
        SessionTest::SetUp();
        AppService::Parts parts;
        parts.pool = QThreadPool::globalInstance();
        parts.userConfig = settings.get();
        parts.fontName = QString::fromLatin1(kFont);
        app = std::make_unique<AppService>(parts);
        ui = std::make_unique<UserMainUIService>(app.get(), &hub);
    }
    void TearDown() override {
        ui.reset();
        SessionTest::TearDown();
    }

    // Opens a modal dialog with open() and runs step inside its exec; what
    // is still shown modally afterwards is hidden, so exec always returns.
    static void run(const std::function<void()>& open, const std::function<void()>& step) {
        QTimer::singleShot(0, [step] {
            step();
            closeModals();
        });
        open();
    }
    static void closeModals() {
        while (QWidget* modal = QApplication::activeModalWidget()) modal->hide();
    }
    // Waits until a job's finish or fail slot has ended the loading indicator.
    bool waitForStopLoading(int n = 1) {
        return waitFor([&] { return hub.count(QStringLiteral("stopLoading")) >= n; });
    }
    // Asks for a check code in the registration dialog and returns the one the stand-in sent.
    QString fetchCheckCode(RegisterDialog* dialog, const std::string& phone) {
        dialog->phoneEdit->setText(q(phone));
        dialog->checkCodeButton->click();
        std::optional<std::string> code;
        waitFor([&] { return (code = server->smsCode(phone)).has_value(); });
        return code ? q(*code) : QString();
    }
    // Fills the registration dialog (the form of either mode) so that it passes its checks.
    static void fillValid(RegisterDialog* dialog, const QString& phone, const QString& code, const QString& password) {
        if (dialog->nickNameEdit) dialog->nickNameEdit->setText(QStringLiteral("新读者"));
        dialog->phoneEdit->setText(phone);
        dialog->checkCodeEdit->setText(code);
        dialog->passwordEdit->setText(password);
        dialog->confirmEdit->setText(password);
    }
    static int rowOf(RegisterDialog* dialog, const QString& item) { return dialog->areaBox->findText(item); }
};
