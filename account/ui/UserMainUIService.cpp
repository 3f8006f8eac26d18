/*
 * Runs the account dialogs modally and connects their buttons to slots that validate the input,
 * start a job and show the hub's loading indicator. The job's signals come back to the finish and
 * fail slots, which end the indicator. The slots reach the open dialog through the member pointers
 * that Running sets, and these may be null by the time an answer comes. The dialogs live on the
 * stack of the call that opened them, so one opened from another's button runs inside it. After a
 * password reset, loginAfterReset holds back the new sign-in dialog until that stack has unwound.
 */
#include "account/ui/UserMainUIService.h"

#include "account/job/CheckCodeResultService.h"
#include "account/job/CheckCodeService.h"
#include "account/job/FeedBackService.h"
#include "account/job/PasswordFindService.h"
#include "account/job/RegisterService.h"
#include "account/session/LoginService.h"
#include "account/session/SignOutService.h"
#include "account/ui/FeedBackDialog.h"
#include "account/ui/LoginDialog.h"
#include "account/ui/MobileAreaNumberService.h"
#include "account/ui/RegisterDialog.h"
#include "account/user/UserService.h"
#include "account/util/UserUtilService.h"
#include "app/foundation/record/FeedBack.h"
#include "app/foundation/record/User.h"
#include "app/foundation/system/SystemService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"
#include "app/foundation/window/WindowService.h"
#include "hub/AppService.h"
#include "hub/MainWindowHandler.h"

#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>

namespace {

// Points the member at the dialog while it runs and back at the one before
// (the dialogs nest) when the scope ends.
template <typename T>
class Running {
public:
    // previous is read before the body overwrites the member. For an outermost dialog it is null,
    // so the slots find null again once that dialog has closed.
    Running(T*& member, T* dialog) : member(member), previous(member) { member = dialog; }
    ~Running() { member = previous; }
    // A copy would restore the member a second time, perhaps to a dialog that is gone by then.
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    // A reference, so that the writes reach the service's own field.
    T*& member;
    T* previous;
};

}  // namespace

// The font name is read once here for the sign-in, registration and feedback dialogs; the
// switch-account pop-up asks the hub when it is built. Neither app nor hub is owned.
UserMainUIService::UserMainUIService(AppService* app, MainWindowHandler* hub)
    : app(app), hub(hub), fontName(app->getFontName()) {}

UserMainUIService::~UserMainUIService() {
    // If the main window has deleted its child already, the QPointer is null and the delete does
    // nothing.
    delete switchUserDialog.data();
}

void UserMainUIService::setCheckCodeInterval(int milliseconds) {
    // Read when a countdown starts, so one that is already running keeps its old step.
    checkCodeInterval = milliseconds;
}

void UserMainUIService::showMessage(QString message) {
    hub->showMessage(message);
}

// Sign-in.

void UserMainUIService::showLoginDialog() {
    // The hub must have a user by now, since its name is read without a check. The dialog lives on
    // this stack frame, and its buttons' connections end with it.
    LoginDialog dialog(fontName, hub->getUser()->userName);
    connect(dialog.loginButton, &QPushButton::clicked, this, &UserMainUIService::execLogin);
    connect(dialog.registerButton, &QPushButton::clicked, this, &UserMainUIService::gotoRegister);
    connect(dialog.findPasswordButton, &QPushButton::clicked, this, &UserMainUIService::findPasswordDialog);
    {
        // The block ends before reopenLoginWhenUnwound is called. Without it loginDialog would
        // still name the dialog that just closed, and the sign-in dialog due after a reset would
        // not open.
        Running<LoginDialog> running(loginDialog, &dialog);
        dialog.exec();
    }
    reopenLoginWhenUnwound();
}

void UserMainUIService::execLogin() {
    // Each return below leaves the dialog open with its input, and no job has started by then.
    if (!loginDialog) return;
    const QString phone = loginDialog->phoneEdit->text();
    const QString password = loginDialog->passwordEdit->text();
    if (phone.isEmpty()) return showMessage(QStringLiteral("用户名不能为空"));
    if (password.isEmpty()) return showMessage(QStringLiteral("密码不能为空"));
    User user;
    user.userName = phone;
    user.password = password;
    auto* job = new LoginService(app->getAppConfigService(), app->getUserConfigService());
    // Connected before login runs, so no result can be emitted ahead of its slot.
    connect(job, &LoginService::loginFinish, this, &UserMainUIService::loginFinish);
    connect(job, &LoginService::loginFail, this, &UserMainUIService::loginFail);
    // user lives on this stack frame, so the pointer is good only during the call.
    job->login(&user);
    hub->startLoading();
}

void UserMainUIService::loginFinish() { signedIn(loginDialog); }

void UserMainUIService::loginFail(QString message) { jobFailed(message); }

void UserMainUIService::signedIn(QDialog* dialog) {
    // Null when the user closed the dialog before the answer came; the sign-in still counts and
    // the hub reloads. Otherwise accept ends the dialog's event loop, but exec returns only after
    // this slot has.
    if (dialog) dialog->accept();
    hub->stopLoading();
    hub->initUserData();
}

void UserMainUIService::jobFailed(const QString& message) {
    // The dialog is not touched on failure, so the user can correct the input and submit again.
    hub->stopLoading();
    showMessage(message);
}

void UserMainUIService::gotoRegister() {
    leaveLoginFor(true);
}

void UserMainUIService::findPasswordDialog() {
    leaveLoginFor(false);
}

void UserMainUIService::leaveLoginFor(bool registerMode) {
    // Hidden, the sign-in dialog's exec returns once this call has.
    if (loginDialog) loginDialog->hide();
    // Runs inside the click handler of the sign-in dialog, whose exec is still on the stack.
    // loginDialog therefore stays set until the registration dialog has closed and control is back
    // in showLoginDialog.
    showRegisterOrFindPassword(registerMode);
}

void UserMainUIService::reopenLoginWhenUnwound() {
    // After a reset reached from the sign-in dialog this runs three times. The call from
    // passwordFindFinish stops because registerDialog is set, the one at the end of the
    // registration dialog stops because loginDialog is set, and the one at the end of
    // showLoginDialog finds both null and goes on.
    if (!loginAfterReset || loginDialog || registerDialog) return;
    // Cleared before the new dialog opens: showLoginDialog ends in this method too, and a flag
    // still set would bring up one sign-in dialog after another.
    loginAfterReset = false;
    hub->showLoginDialog();
}

// Registration and reset.

void UserMainUIService::showRegisterDialog() {
    showRegisterOrFindPassword(true);
}

void UserMainUIService::showRegisterOrFindPassword(bool registerMode) {
    // The mode is fixed for the dialog's life: it shapes the dialog here and picks the submit
    // button's slot below.
    RegisterDialog dialog(fontName, registerMode);
    connect(dialog.areaBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &UserMainUIService::selectedMobileAreaNumber);
    connect(dialog.checkCodeButton, &QPushButton::clicked, this, &UserMainUIService::loadCheckCode);
    connect(dialog.countdown, &QTimer::timeout, this, &UserMainUIService::updateCheckCodeButtonText);
    // QOverload<> picks the execRegister without arguments. The one taking a bool would receive
    // the clicked signal's checked flag as its mode.
    connect(dialog.submitButton, &QPushButton::clicked, this,
            registerMode ? QOverload<>::of(&UserMainUIService::execRegister) : &UserMainUIService::execFindPassword);
    {
        Running<RegisterDialog> running(registerDialog, &dialog);
        dialog.exec();
    }
    // Does nothing yet if this dialog was opened from the sign-in dialog, which is still on the
    // stack.
    reopenLoginWhenUnwound();
}

void UserMainUIService::selectedMobileAreaNumber(int row) {
    // Setting row 0 below emits the signal once more, and this check ends that second call.
    if (row == 0 || !registerDialog) return;
    if (registerDialog->codeAt(row) == MobileAreaNumberService::NoCode) registerDialog->areaBox->setCurrentIndex(0);
}

void UserMainUIService::loadCheckCode() {
    if (!registerDialog) return;
    RegisterDialog& dialog = *registerDialog;
    const QString areaCode = MobileAreaNumberService::requestCode(dialog.areaCode());
    const QString phone = dialog.phoneEdit->text();
    if (phone.isEmpty()) return showMessage(QStringLiteral("手机号不能为空!!"));
    // The result is the message to show, empty when the number passes.
    const QString wrongPhone = UserUtilService().checkUserMobileNumber(areaCode, phone);
    if (!wrongPhone.isEmpty()) return showMessage(wrongPhone);

    // Disabled until the countdown ends, so no second code can be requested meanwhile. A failed
    // request does not shorten the wait, as its signal leads only to the message box.
    dialog.checkCodeButton->setEnabled(false);
    // Pins the button at its present size, so that changing the label to a number does not make it
    // shrink.
    dialog.checkCodeButton->setFixedSize(dialog.checkCodeButton->size());
    dialog.remainingSeconds = 120;
    dialog.checkCodeButton->setText(QString::number(dialog.remainingSeconds));
    // The text changes on a timeout, and the 120th timeout frees the button: with the 990 ms step
    // that is after 118.8 seconds.
    dialog.countdown->start(checkCodeInterval);

    auto* smsListener = new CheckCodeResultService();
    auto* job = new CheckCodeService(smsListener, areaCode, phone);
    // The listener and the job can each report a failure, and both go straight to the message box.
    // No loading indicator is started here, so neither has one to end.
    connect(smsListener, &CheckCodeResultService::checkCodeFail, this, &UserMainUIService::showMessage);
    connect(job, &CheckCodeService::checkCodeFail, this, &UserMainUIService::showMessage);
    job->load();
}

void UserMainUIService::updateCheckCodeButtonText() {
    if (!registerDialog) return;
    RegisterDialog& dialog = *registerDialog;
    // Compares the old value, then counts down: 120 becomes 119 and shows 119, 2 becomes 1 and
    // shows 1, and at 1 the test fails, so 0 is never shown.
    if (dialog.remainingSeconds-- > 1) {
        dialog.checkCodeButton->setText(QString::number(dialog.remainingSeconds));
        return;
    }
    dialog.checkCodeButton->setText(QStringLiteral("获取验证码"));
    // The timer repeats by itself, so without the stop it would go on firing and counting below
    // zero.
    dialog.countdown->stop();
    dialog.checkCodeButton->setEnabled(true);
}

void UserMainUIService::execRegister() {
    execRegister(true);
}

void UserMainUIService::execFindPassword() {
    execRegister(false);
}

void UserMainUIService::execRegister(bool registerMode) {
    // The checks run in order and stop at the first that fails, so a click gives one message at
    // most and nothing is sent before all have passed.
    if (!registerDialog) return;
    RegisterDialog& dialog = *registerDialog;
    // A member because the registration job gets its address: unlike the local user it outlives
    // this call.
    channel = QStringLiteral("123");
    User user;
    if (registerMode) {
        if (dialog.nickNameEdit->text().isEmpty()) return showMessage(QStringLiteral("昵称不能为空!!"));
        user.nickName = dialog.nickNameEdit->text();
    }
    const QString phone = dialog.phoneEdit->text();
    if (phone.isEmpty()) return showMessage(QStringLiteral("手机号不能为空!!"));
    // The prompt row is no dialling code: as for the check code, it stands for 中国.
    const QString areaCode = MobileAreaNumberService::requestCode(dialog.areaCode());
    const QString wrongPhone = UserUtilService().checkUserMobileNumber(areaCode, phone);
    if (!wrongPhone.isEmpty()) return showMessage(wrongPhone);
    const QString checkCode = dialog.checkCodeEdit->text();
    if (checkCode.isEmpty()) return showMessage(QStringLiteral("验证码不能为空!!"));
    const QString password = dialog.passwordEdit->text();
    if (password.isEmpty()) return showMessage(QStringLiteral("密码不能为空!!"));
    const QString confirmation = dialog.confirmEdit->text();
    if (confirmation.isEmpty()) return showMessage(QStringLiteral("确认密码不能为空!!"));
    if (password != confirmation) return showMessage(QStringLiteral("密码不一致!!"));
    user.password = password;
    user.userName = phone;

    if (registerMode) {
        user.invitationCode = dialog.invitationEdit->text().trimmed();
        // An empty invitation code needs two clicks: the first shows the question and sets the
        // flag, the second finds it set and goes on. Since the code is trimmed, spaces alone count
        // as empty.
        if (user.invitationCode.isEmpty() && !dialog.invitationWarningShown) {
            dialog.invitationWarningShown = true;
            return showMessage(QStringLiteral("确认没有邀请码？\n 有邀请码会赠送您云端存储空间"));
        }
        // Reset once past the question, so that after a failed registration the next attempt
        // without a code asks again.
        dialog.invitationWarningShown = false;
        auto* job = new RegisterService(app->getAppConfigService(), app->getUserConfigService());
        connect(job, &RegisterService::registerFinish, this, &UserMainUIService::registerFinish);
        connect(job, &RegisterService::registerFail, this, &UserMainUIService::registerFail);
        job->registerUser(&user, checkCode, confirmation, areaCode, &channel);
    } else {
        auto* job = new PasswordFindService();
        connect(job, &PasswordFindService::passwordFindFinish, this, &UserMainUIService::passwordFindFinish);
        connect(job, &PasswordFindService::passwordFindFail, this, &UserMainUIService::passwordFindFail);
        // The confirmation equals user.password after the comparison above. The area code served
        // only to check the number and is not passed on.
        job->findPassword(&user, checkCode, confirmation);
    }
    hub->startLoading();
}

// A registration ends like a sign-in: the hub loads the user's data with no further dialog.
void UserMainUIService::registerFinish() { signedIn(registerDialog); }

void UserMainUIService::registerFail(QString message) { jobFailed(message); }

void UserMainUIService::passwordFindFinish() {
    hub->stopLoading();
    // Hiding ends the dialog's exec once control returns to it. The pointer is null if the user
    // closed the dialog while the job ran.
    if (registerDialog) registerDialog->hide();
    showMessage(QStringLiteral("密码找回完成，请重新登录!!"));
    // Not from inside the dialogs that run: the new sign-in dialog opens once they have returned.
    loginAfterReset = true;
    // Opens the sign-in dialog at once only if the account dialogs were closed before the answer
    // came; otherwise the closing dialogs make this call again.
    reopenLoginWhenUnwound();
}

void UserMainUIService::passwordFindFail(QString message) {
    jobFailed(QStringLiteral("密码找回失败, 原因: ") + message);
}

// Feedback.

void UserMainUIService::showFeedBackDialog() {
    const User* user = UserService::USER;
    // The id decides, not the name: clearUser leaves userName in the record, so a guest may still
    // carry the last user's name.
    FeedBackDialog dialog(fontName, user->userId != User::NoneLoginUserId ? user->userName : QString());
    connect(dialog.submitButton, &QPushButton::clicked, this, &UserMainUIService::execFeedBack);
    // Declared after the dialog and so destroyed before it: feedBackDialog is put back while the
    // dialog still exists.
    Running<FeedBackDialog> running(feedBackDialog, &dialog);
    dialog.exec();
}

void UserMainUIService::execFeedBack() {
    if (!feedBackDialog) return;
    const QString text = feedBackDialog->textEdit->toPlainText();
    const QString contact = feedBackDialog->contactEdit->text();
    if (text.isEmpty()) return showMessage(QStringLiteral("内容不能为空"));
    if (contact.isEmpty()) return showMessage(QStringLiteral("联系方式不能为空"));
    // Counts UTF-16 units, spaces included: 5 are refused, 6 pass.
    if (text.size() < 6) return showMessage(QStringLiteral("内容不能小于6个字符"));
    FeedBack feedBack;
    feedBack.problemDesc = text;
    feedBack.phone = contact;
    auto* job = new FeedBackService();
    connect(job, &FeedBackService::feedBackFinish, this, &UserMainUIService::feedBackFinish);
    connect(job, &FeedBackService::feedBackFail, this, &UserMainUIService::feedBackFail);
    job->submitFeedBack(&feedBack, UserService::USER);
    hub->startLoading();
}

void UserMainUIService::feedBackFinish() {
    hub->stopLoading();
    // Null when the user closed the dialog while the job ran; the thanks are shown either way.
    if (feedBackDialog) feedBackDialog->getDialog()->accept();
    showMessage(QStringLiteral("您的反馈我们已经收到,谢谢您!!"));
}

void UserMainUIService::feedBackFail(QString message) {
    jobFailed(QStringLiteral("您的反馈提交失败, 原因: ") + message);
}

// Switch account.

QPoint UserMainUIService::switchUserPlace(QPoint at) {
    // On Windows the pop-up has a 10-pixel margin around its white panel. For the point (300, 200)
    // the window goes to (300, 190), which puts the panel's top edge at 200.
    return SystemService::getOSName() == SystemService::Windows ? at - QPoint(0, 10) : at;
}

void UserMainUIService::exitUser(QPoint at) {
    // Built on the first call and kept. If the main window has deleted it since, the QPointer is
    // null and it is built anew.
    if (!switchUserDialog) {
        auto* dialog = new QDialog(hub->getMainWindow());
        dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
        // Made without a parent, because its owner depends on the system: the inner panel on
        // Windows, the dialog itself elsewhere.
        auto* buttonGrid = new QGridLayout;
        buttonGrid->setContentsMargins(0, 0, 0, 0);
        buttonGrid->setSpacing(0);
        const QString os = SystemService::getOSName();
        if (os == SystemService::Windows) {
            dialog->setAttribute(Qt::WA_TranslucentBackground);
            dialog->setGeometry(QRect(switchUserPlace(at), QSize(110, 50)));
            auto* outer = new QGridLayout(dialog);
            outer->setContentsMargins(10, 10, 10, 10);
            outer->setSpacing(0);
            auto* inner = new QWidget;
            WindowService::dropShadowWindow(inner);
            inner->setStyleSheet(QStringLiteral(" QWidget { border:0px solid #DDDDDD; background:white; }"));
            inner->setLayout(buttonGrid);
            outer->addWidget(inner, 0, 0);
        } else {
            dialog->setGeometry(QRect(switchUserPlace(at), QSize(100, 30)));
            dialog->setLayout(buttonGrid);
        }
        auto* button = new QPushButton(QStringLiteral("切换帐号"));
        button->setFont(QFont(hub->getFontName()));
        button->setFixedSize(108, 28);
        connect(button, &QPushButton::clicked, this, &UserMainUIService::switchUser);
        buttonGrid->addWidget(button, 0, 0);
        if (os == SystemService::MAC) {
            dialog->setStyleSheet(QStringLiteral("QDialog { background:transparent; border:0px;border-radius:2px;  }"));
            button->setStyleSheet(
                QStringLiteral("QPushButton { background:#FAFAFA; color:#515151; border:0px;border-radius:2px;  }"));
        } else {
            dialog->setStyleSheet(QStringLiteral("QDialog { background:#CCCCCC; border:0px;border-radius:0px;  }"));
            button->setStyleSheet(
                QStringLiteral("QPushButton { background:#FAFAFA; color:#515151; border:0px;border-radius:5px;  }"));
        }
        switchUserDialog = dialog;
    } else {
        // The widgets are reused as they are; only the place follows the new point.
        switchUserDialog->move(switchUserPlace(at));
    }
    // Shown without exec, so exitUser returns at once while the pop-up stays up.
    switchUserDialog->show();
}

QDialog* UserMainUIService::getSwitchUserDialog() const {
    return switchUserDialog;
}

void UserMainUIService::hideSwitchUserDialog() {
    // The pop-up does not run through exec, so accept merely hides it, and the next exitUser can
    // show it again.
    if (switchUserDialog) switchUserDialog->accept();
}

void UserMainUIService::switchUser() {
    // Hidden first, so the pop-up goes away even when the switch is refused below.
    hideSwitchUserDialog();
    // The reading and map windows work on the user's books, which the
    // sign-out frees: they close first, as before quitting.
    if (hub->existOpenedFile()) {
        showMessage(QStringLiteral("有思维导图、电子书阅读窗口 正在打开中, 请先关闭后再切换帐号 !!"));
        // Nothing has been changed by this point, so the user stays signed in.
        return;
    }
    // Exit flag, the server told with the leaving user's token, no token left
    // in memory or table, the guest with the guest's settings, caches empty.
    SignOutService::signOut(app->getUserConfigService());
    hub->clear();
    hub->initUserData();
}
