/*
 * Covers the sign-in dialog from opening to closing: what it fills in, what it refuses by itself,
 * and how success and failure differ. The phone comes from UserService::USER, the outcome is read
 * from the hub's calls and messages, and the dialog's own fields are checked inside run, because
 * the getter returns null once the dialog has closed. The last test nests a password reset in the
 * sign-in dialog and depends on the order in which the two event loops end.
 */
#include "tests/account/ui/AccountDialogTestSupport.h"

#include <QRegularExpression>

namespace {

using SignInDialog = AccountDialogTest;

TEST_F(SignInDialog, PreFillsTheKnownPhoneAndFocusesTheFieldToType) {
    struct Case {
        const char* phone;
        bool passwordFocused;
    };
    // With a phone known only the password is left to type, so it gets the focus; with none the
    // phone field does.
    for (const Case& c : {Case{"13100000000", true}, Case{"", false}}) {
        UserService::USER->userName = QString::fromLatin1(c.phone);
        run([&] { ui->showLoginDialog(); },
            [&] {
                LoginDialog* dialog = ui->getLoginDialog();
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->phoneEdit->text(), QString::fromLatin1(c.phone));
                EXPECT_EQ(dialog->focusWidget(), c.passwordFocused ? dialog->passwordEdit : dialog->phoneEdit)
                    << c.phone;
            });
        EXPECT_EQ(ui->getLoginDialog(), nullptr);
    }
}

TEST_F(SignInDialog, EmptyFieldsAreRefusedBeforeAnyRequest) {
    run([&] { ui->showLoginDialog(); },
        [&] {
            LoginDialog* dialog = ui->getLoginDialog();
            dialog->loginButton->click();
            EXPECT_EQ(hub.lastMessage(), QStringLiteral("用户名不能为空"));
            // A single blank passes as a user name, so the next refusal is about the password.
            dialog->phoneEdit->setText(QStringLiteral(" "));
            dialog->passwordEdit->returnPressed();  // Enter in a field signs in
            EXPECT_EQ(hub.lastMessage(), QStringLiteral("密码不能为空"));
            EXPECT_TRUE(dialog->isVisible());
        });
    EXPECT_EQ(hub.count(QStringLiteral("startLoading")), 0);
    EXPECT_EQ(requestCount(), 0u);
}

TEST_F(SignInDialog, SuccessClosesTheDialogEndsLoadingAndReloadsTheUser) {
    int result = -1;
    run([&] { ui->showLoginDialog(); },
        [&] {
            LoginDialog* dialog = ui->getLoginDialog();
            dialog->phoneEdit->setText(QString::fromLatin1(kPhone));
            dialog->passwordEdit->setText(QString::fromLatin1(kPassword));
            dialog->loginButton->click();
            ASSERT_TRUE(waitForStopLoading());
            // Read while the dialog still exists, since ui no longer hands it out after run.
            result = dialog->result();
            EXPECT_FALSE(dialog->isVisible());
        });
    EXPECT_EQ(result, QDialog::Accepted);
    // The filter leaves out other hub calls and keeps the order. Loading must end before the user
    // data is reloaded, and a success shows no message.
    const QStringList calls = hub.names().filter(QRegularExpression("Loading|initUserData|showMessage"));
    EXPECT_EQ(calls, QStringList({"startLoading", "stopLoading", "initUserData"}));
    EXPECT_EQ(UserService::USER->userId, QString::number(seeded.uid));
}

TEST_F(SignInDialog, FailureShowsTheServersMessageAndKeepsWhatWasTyped) {
    run([&] { ui->showLoginDialog(); },
        [&] {
            LoginDialog* dialog = ui->getLoginDialog();
            dialog->phoneEdit->setText(QString::fromLatin1(kPhone));
            dialog->passwordEdit->setText(QStringLiteral("wrong"));
            dialog->loginButton->click();
            ASSERT_TRUE(waitForStopLoading());
            EXPECT_TRUE(dialog->isVisible());
            EXPECT_EQ(dialog->phoneEdit->text(), QString::fromLatin1(kPhone));
            EXPECT_EQ(dialog->passwordEdit->text(), QStringLiteral("wrong"));
        });
    EXPECT_EQ(hub.lastMessage(), QStringLiteral("手机号或密码错误"));
    EXPECT_EQ(hub.count(QStringLiteral("initUserData")), 0);
    EXPECT_EQ(UserService::USER->userId, User::NoneLoginUserId);
}

// The password reset runs inside the sign-in dialog; when it succeeds both
// dialogs unwind before the hub opens a fresh sign-in dialog.
TEST_F(SignInDialog, ResetSuccessReopensSignInOnceTheDialogsHaveUnwound) {
    LoginDialog* first = nullptr;
    bool unwound = false;
    // Differs from the empty text expected at the end, so the test fails if the second dialog does
    // not open.
    QString secondPassword = QStringLiteral("unset");
    hub.onShowLoginDialog = [&] {
        // Sampled before the next line opens a new dialog, after which getLoginDialog would no
        // longer be null.
        unwound = !ui->getLoginDialog() && !ui->getRegisterDialog();
        run([&] { ui->showLoginDialog(); },
            [&] {
                LoginDialog* second = ui->getLoginDialog();
                ASSERT_NE(second, nullptr);
                secondPassword = second->passwordEdit->text();
                EXPECT_EQ(second->phoneEdit->text(), QString::fromLatin1(kPhone));
            });
    };
    UserService::USER->userName = QString::fromLatin1(kPhone);
    run([&] { ui->showLoginDialog(); },
        [&] {
            first = ui->getLoginDialog();
            // The click below blocks until the reset dialog closes, so the work on that dialog is
            // queued beforehand. The zero timer fires in the event loop which the click starts.
            QTimer::singleShot(0, [&] {
                RegisterDialog* reset = ui->getRegisterDialog();
                ASSERT_NE(reset, nullptr);
                EXPECT_FALSE(reset->registerMode);
                // Reset mode creates neither of these two fields, so the pointers stay null.
                EXPECT_EQ(reset->nickNameEdit, nullptr);
                EXPECT_EQ(reset->invitationEdit, nullptr);
                EXPECT_FALSE(first->isVisible());
                const QString code = fetchCheckCode(reset, kPhone);
                fillValid(reset, QString::fromLatin1(kPhone), code, QStringLiteral("pw-2"));
                reset->submitButton->click();
                // Not asserted: a failing ASSERT would return from the callback here and skip
                // closeModals.
                waitForStopLoading();
                closeModals();
            });
            first->findPasswordButton->click();  // returns when the reset dialog has closed
        });
    EXPECT_TRUE(unwound);
    EXPECT_EQ(hub.count(QStringLiteral("showLoginDialog")), 1);
    EXPECT_EQ(secondPassword, QString());
    EXPECT_TRUE(hub.messages().contains(QStringLiteral("密码找回完成，请重新登录!!")));
    EXPECT_EQ(ui->getLoginDialog(), nullptr);
    EXPECT_EQ(ui->getRegisterDialog(), nullptr);
}

}  // namespace
