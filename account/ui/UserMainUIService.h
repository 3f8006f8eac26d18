#pragma once

#include <QDialog>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

class AppService;
class FeedBackDialog;
class LoginDialog;
class MainWindowHandler;
class RegisterDialog;

// The account side of the main window, made once by the hub: the modal
// sign-in, registration and password-reset dialogs, the feedback dialog and
// the switch-account pop-up. Each dialog is built when it opens and owns its
// widgets; the pointers below name the dialog that runs, null otherwise.
// Jobs run under the hub's loading indicator, and every one of their finish
// and fail slots ends it, so a refused, stalled or malformed reply leaves the
// dialog usable. Messages go to the hub's message box as plain text.
class UserMainUIService : public QObject {
    Q_OBJECT
public:
    UserMainUIService(AppService* app, MainWindowHandler* hub);
    ~UserMainUIService() override;

    // Run modally; return when the dialog closes.
    void showLoginDialog();
    void showRegisterDialog();
    void showRegisterOrFindPassword(bool registerMode);
    void showFeedBackDialog();
    // Validates the registration dialog and starts the registration (true) or
    // reset (false) job.
    void execRegister(bool registerMode);

    // Shows the switch-account pop-up with its corner at the screen point.
    void exitUser(QPoint at);
    // Null before the first exitUser.
    QDialog* getSwitchUserDialog() const;
    void hideSwitchUserDialog();

    // The countdown's step (990 ms; tests make it shorter).
    void setCheckCodeInterval(int milliseconds);
    // The dialogs that run, or null.
    LoginDialog* getLoginDialog() const { return loginDialog; }
    RegisterDialog* getRegisterDialog() const { return registerDialog; }
    FeedBackDialog* getFeedBackDialog() const { return feedBackDialog; }

public slots:
    void execLogin();
    void loginFinish();
    void loginFail(QString message);
    void gotoRegister();
    void findPasswordDialog();
    void execRegister();
    void execFindPassword();
    void registerFinish();
    void registerFail(QString message);
    void passwordFindFinish();
    void passwordFindFail(QString message);
    // Keeps the area-code box off rows that are no place.
    void selectedMobileAreaNumber(int row);
    void loadCheckCode();
    void updateCheckCodeButtonText();
    void showMessage(QString message);
    void execFeedBack();
    void feedBackFinish();
    void feedBackFail(QString message);
    // Signs the user out and brings the guest's shelf back; refused with a
    // message while a reading or map window is open.
    void switchUser();

private:
    // The switch-account pop-up's corner for a screen point.
    static QPoint switchUserPlace(QPoint at);
    // Closes the sign-in dialog and runs the registration dialog inside this call.
    void leaveLoginFor(bool registerMode);
    // After a reset: a new sign-in dialog once no account dialog runs.
    void reopenLoginWhenUnwound();
    // A sign-in or registration went through: its dialog closes and the hub reloads.
    void signedIn(QDialog* dialog);
    // A job failed: the loading indicator ends and the message shows.
    void jobFailed(const QString& message);

    AppService* app;
    MainWindowHandler* hub;
    QString fontName;
    // Handed to the registration request.
    QString channel;
    int checkCodeInterval = 990;
    // A reset finished: a new sign-in dialog opens once the dialogs unwound.
    bool loginAfterReset = false;

    LoginDialog* loginDialog = nullptr;
    RegisterDialog* registerDialog = nullptr;
    FeedBackDialog* feedBackDialog = nullptr;
    // Made at the first exitUser; the main window may delete it first.
    QPointer<QDialog> switchUserDialog;
};
