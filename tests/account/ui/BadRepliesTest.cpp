/*
 * Sends sign-in, registration, password reset and feedback through their dialogs against three
 * kinds of bad reply, twelve rounds in one test. For each round the test prepares the server or
 * the address, sendAndWait() fills in and submits the form inside the dialog's modal exec, and the
 * calls recorded by the hub are then counted. Faults, address and recorded calls outlast a round,
 * so each round has to set or clear them itself.
 */
#include "tests/account/ui/AccountDialogTestSupport.h"

#include <QTcpServer>
#include <QTextEdit>

namespace {

// A refused, stalled or malformed reply ends every dialog's job in its fail
// slot: the loading indicator ends, a message shows and the dialog stays.
class BadReplies : public AccountDialogTest {
protected:
    enum class Job { SignIn, Register, Reset, FeedBack };
    enum class Reply { Refused, Stalled, Html };

    // Sends the job's valid form; returns whether its dialog was still open
    // once the loading indicator ended.
    bool sendAndWait(Job job) {
        bool open = false;
        // Visibility must be read inside the step: run() hides whatever is still modal right after
        // it, so a later look would find the dialog closed in any case.
        const auto finish = [&](QWidget* dialog) {
            EXPECT_TRUE(waitForStopLoading());
            open = dialog->isVisible();
        };
        switch (job) {
            case Job::SignIn:
                run([&] { ui->showLoginDialog(); },
                    [&] {
                        // Fetched inside the step, when the call that opens the dialog is already
                        // under way.
                        LoginDialog* dialog = ui->getLoginDialog();
                        dialog->phoneEdit->setText(q(kPhone));
                        dialog->passwordEdit->setText(q(kPassword));
                        dialog->loginButton->click();
                        finish(dialog);
                    });
                break;
            case Job::Register:
            case Job::Reset:
                run([&] { ui->showRegisterOrFindPassword(job == Job::Register); },
                    [&] {
                        RegisterDialog* dialog = ui->getRegisterDialog();
                        fillValid(dialog, q(kPhone), QStringLiteral("123456"), QStringLiteral("pw-2"));
                        // The field is tested first because one function serves both modes of the
                        // form, and a mode may come without it.
                        if (dialog->invitationEdit) dialog->invitationEdit->setText(QStringLiteral("ABCDEF"));
                        dialog->submitButton->click();
                        finish(dialog);
                    });
                break;
            case Job::FeedBack:
                run([&] { ui->showFeedBackDialog(); },
                    [&] {
                        FeedBackDialog* dialog = ui->getFeedBackDialog();
                        // Six characters are the shortest text the dialog accepts; with fewer no
                        // request would be sent.
                        dialog->textEdit->setPlainText(QStringLiteral("一二三四五六"));
                        dialog->contactEdit->setText(QStringLiteral("qq"));
                        dialog->submitButton->click();
                        finish(dialog->getDialog());
                    });
                break;
        }
        return open;
    }
};

TEST_F(BadReplies, EndEveryDialogsJobInItsFailSlot) {
    const std::pair<Job, const char*> jobs[] = {{Job::SignIn, "/api/user/v1/login"},
                                                {Job::Register, "/api/user/v1/register"},
                                                {Job::Reset, "/api/user/findPwd"},
                                                {Job::FeedBack, "/api/feedback/v1/add"}};
    quint16 closedPort = 0;
    {
        // Listening without a port number makes the system pick a free one. The probe closes at
        // the end of the block, and connections to that port are then refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = probe.serverPort();
    }
    for (Reply reply : {Reply::Refused, Reply::Stalled, Reply::Html}) {
        for (const auto& [job, path] : jobs) {
            server->clearFaults();
            if (reply == Reply::Refused) useApi(QStringLiteral("http://127.0.0.1:%1/app").arg(closedPort));
            if (reply == Reply::Stalled) {
                useApi(q(server->apiBase()), 1);
                server->scriptFault(path, standin::Fault::delay(5000));
            }
            if (reply == Reply::Html) {
                useApi(q(server->apiBase()));
                server->scriptFault(path, standin::Fault::nonJson());
            }
            // Without this, waitForStopLoading() would be satisfied at once by the previous
            // round's call, and the counts below would add up over the rounds.
            hub.calls.clear();
            EXPECT_TRUE(sendAndWait(job)) << path << int(reply);
            EXPECT_EQ(hub.count(QStringLiteral("startLoading")), 1) << path << int(reply);
            EXPECT_EQ(hub.count(QStringLiteral("stopLoading")), 1) << path << int(reply);
            // A failed job must not go on to load a user.
            EXPECT_EQ(hub.count(QStringLiteral("initUserData")), 0) << path << int(reply);
            EXPECT_FALSE(hub.lastMessage().isEmpty()) << path << int(reply);
        }
    }
    EXPECT_EQ(UserService::USER->userId, User::NoneLoginUserId);
}

}  // namespace
