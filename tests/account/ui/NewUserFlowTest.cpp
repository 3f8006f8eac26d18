/*
 * Takes one account through registering, leaving, signing in again and sending feedback, with each
 * step using what the one before left behind. Each dialog is opened through run: its first
 * callback shows the dialog and its second works on it while it is open. The account lives in the
 * shared UserService::USER, and what the dialogs ask of the main window is read back from hub. The
 * hub's counts run on through the whole test, so the waits name 1, 2 and 3 finished loads.
 */
#include "tests/account/ui/AccountDialogTestSupport.h"

#include <QPushButton>
#include <QTextEdit>

namespace {

using NewUser = AccountDialogTest;

// Tried as a new user would: register with the code the stand-in sends,
// switch account, sign in again, send feedback, switch account, and find
// the phone filled in at the next sign-in.
TEST_F(NewUser, RegistersSignsInSendsFeedbackAndSwitchesAccount) {
    const std::string phone = "13900000001";
    QWidget mainWindow;
    hub.mainWindow = &mainWindow;
    // exitUser returns with its dialog still open, so the button can be clicked directly, without
    // run.
    const auto switchAccount = [&] {
        ui->exitUser(QPoint(20, 20));
        ui->getSwitchUserDialog()->findChild<QPushButton*>()->click();
        EXPECT_EQ(UserService::USER->userId, User::NoneLoginUserId);
    };

    run([&] { ui->showRegisterDialog(); },
        [&] {
            RegisterDialog* dialog = ui->getRegisterDialog();
            const QString code = fetchCheckCode(dialog, phone);
            fillValid(dialog, q(phone), code, QStringLiteral("secret-1"));
            dialog->submitButton->click();  // no invitation code: warned once
            dialog->submitButton->click();
            ASSERT_TRUE(waitForStopLoading(1));
        });
    EXPECT_NE(UserService::USER->userId, User::NoneLoginUserId);
    EXPECT_EQ(UserService::USER->nickName, QStringLiteral("新读者"));
    EXPECT_EQ(hub.count(QStringLiteral("initUserData")), 1);
    // Kept to show that signing in again yields the same id and that the feedback carries it.
    const QString uid = UserService::USER->userId;

    switchAccount();

    run([&] { ui->showLoginDialog(); },
        [&] {
            LoginDialog* dialog = ui->getLoginDialog();
            EXPECT_EQ(dialog->phoneEdit->text(), q(phone));
            EXPECT_EQ(dialog->focusWidget(), dialog->passwordEdit);
            dialog->passwordEdit->setText(QStringLiteral("secret-1"));
            dialog->passwordEdit->returnPressed();
            ASSERT_TRUE(waitForStopLoading(2));
        });
    EXPECT_EQ(UserService::USER->userId, uid);
    EXPECT_FALSE(UserService::USER->userToken.isEmpty());

    run([&] { ui->showFeedBackDialog(); },
        [&] {
            FeedBackDialog* dialog = ui->getFeedBackDialog();
            EXPECT_EQ(dialog->contactEdit->text(), q(phone));
            dialog->textEdit->setPlainText(QStringLiteral("希望能调整行距"));
            dialog->submitButton->click();
            ASSERT_TRUE(waitForStopLoading(3));
        });
    EXPECT_EQ(hub.lastMessage(), QStringLiteral("您的反馈我们已经收到,谢谢您!!"));
    const QJsonObject feedback = bodyOf(lastRequest())["param"].toObject();
    EXPECT_EQ(feedback["uid"].toString(), uid);

    switchAccount();
    EXPECT_TRUE(UserService::USER->userToken.isEmpty());

    run([&] { ui->showLoginDialog(); },
        [&] {
            LoginDialog* dialog = ui->getLoginDialog();
            EXPECT_EQ(dialog->phoneEdit->text(), q(phone));
            EXPECT_EQ(dialog->passwordEdit->text(), QString());
        });
    // The sign-in form still offers the phone here, but the feedback form leaves the contact empty
    // once nobody is signed in.
    run([&] { ui->showFeedBackDialog(); }, [&] { EXPECT_EQ(ui->getFeedBackDialog()->contactEdit->text(), QString()); });
    EXPECT_EQ(hub.count(QStringLiteral("startLoading")), hub.count(QStringLiteral("stopLoading")));
}

}  // namespace
