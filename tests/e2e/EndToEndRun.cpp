/*
 * Drives the real application through scripted clicks, drags and key presses, and counts each
 * failed check. run() starts the application and queues drive() on its event loop; drive() then
 * plays the phase named in the options. The first phase signs up, imports two books, reads, marks
 * and uploads, then writes ids and positions to a state file; the second reads that file and
 * checks that another device shows the same things. So the first phase must have finished before
 * the second starts. The steps share the window, hub, shelf and presenter set up by drive(), and
 * the book ids and mark numbers found on the way.
 */
#include "tests/e2e/EndToEndRun.h"

#include "account/ui/LoginDialog.h"
#include "account/ui/RegisterDialog.h"
#include "account/ui/UserMainUIService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"
#include "core/foundation/model/Position.h"
#include "library/cache/FileType.h"
#include "library/cache/FileUIService.h"
#include "library/import/LibraryFileCheck.h"
#include "library/cache/LibraryPathGuard.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/open/ReaderService.h"
#include "reader/engine/stress/TextStress.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "reader/window/dialog/ReaderWidget.h"
#include "reader/window/dialog/SelectMenuUIService.h"
#include "shell/main/LumenaryMainUIService.h"
#include "shell/main/MainWindow.h"
#include "shell/shelf/FileShelfUIService.h"
#include "shell/shelf/ShelfTile.h"
#include "shell/start/ApplicationRun.h"
#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/support/qt/BackgroundWork.h"
#include "tests/support/qt/RecordingPresenter.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QMimeData>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTextCodec>
#include <QTextEdit>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

// The second run signs in with the account the first run registered, and compares the note it
// finds with the one typed there, so these values must be the same in both runs.
const QString kPhone = QStringLiteral("13700000001");
const QString kPassword = QStringLiteral("secret-e2e-1");
const QString kNote = QStringLiteral("一条笔记");

// The first lines of a GBK text that hold more than blanks, with their
// blanks taken out, as the engine shows the words.
QStringList firstLinesOfGbk(const QString& path, int count) {
    // A file that can't be opened gives an empty list; the caller tests the size before it
    // indexes.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    // GB18030 contains GBK, so its codec decodes GBK text too.
    QTextCodec* codec = QTextCodec::codecForName("GB18030");
    // The first 4096 bytes are enough for a few opening lines. A two-byte character cut at the end
    // of the block can spoil the last line read, but not the earlier ones.
    const QStringList lines = codec->toUnicode(file.read(4096)).split(QLatin1Char('\n'));
    QStringList found;
    for (QString line : lines) {
        // This takes the carriage return of a CRLF line end as well, so a line with nothing else
        // on it counts as empty.
        line.remove(QRegularExpression(QStringLiteral("\\s")));
        if (!line.isEmpty()) found << line;
        if (found.size() == count) break;
    }
    return found;
}

// A click of the left button in the middle of the widget.
void click(QWidget* widget) { QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center()); }

// Types the text into the widget key by key, as a keyboard (or an input
// method, for the Chinese) would.
void type(QWidget* widget, const QString& text) {
    // The key code stays unknown and the character travels as the event's text, which is what an
    // edit field inserts. That way Chinese characters need no key of their own.
    for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// Searches the whole tree below the parent and returns the first match, or null, which callers
// check before they click.
template <typename T>
T* childNamed(QWidget* parent, const QString& name) {
    for (T* child : parent->findChildren<T*>())
        if (child->objectName() == name) return child;
    return nullptr;
}

}  // namespace

// Inside the initialiser list the name means the parameter, so shots doesn't depend on the member
// having been set first.
EndToEndRun::EndToEndRun(const Options& options) : options(options), shots(options.shots) {}
// Defined here, where RecordingPresenter is a complete type, as deleting it through the smart
// pointer needs.
EndToEndRun::~EndToEndRun() = default;

// The result is 100 when the arguments are refused, otherwise the event loop's own code if that
// isn't zero, otherwise the number of failed checks. Zero therefore means that the loop ended well
// and no check failed.
int EndToEndRun::run(QApplication& app, const Options& options) {
    // The addresses and the kit's keys come as the run command hands them over.
    if (!ApplicationRun::applyArguments(options.arguments)) return 100;
    // The script lives on this stack frame and the callbacks below hold it by reference, so it
    // must outlast the event loop.
    EndToEndRun script(options);
    // The callback only notes the window and queues drive(), so the script starts from the event
    // loop after the callback has returned. With the window as context, the timer is dropped if
    // the window is destroyed first.
    const int code = ApplicationRun::run(app, [&script](MainWindow& window) {
        script.window = &window;
        QTimer::singleShot(0, &window, [&script] { script.drive(); });
    });
    if (code != 0) std::fprintf(stderr, "e2e: the event loop ended with %d\n", code);
    return code != 0 ? code : script.failures;
}

// Counts and reports a failure but doesn't stop the run. The condition is handed back, so a caller
// can return early when later steps depend on it, or ignore it and go on.
bool EndToEndRun::check(bool condition, const QString& what) {
    if (!condition) {
        ++failures;
        std::fprintf(stderr, "e2e run %d FAILED: %s\n", options.phase, qPrintable(what));
    }
    return condition;
}

bool EndToEndRun::shot(QWidget* window, const QString& name) {
    // Pending paint and layout events are handled first, so that the picture shows the current
    // state. A name such as "01-guest" becomes "run1-01-guest" in the first phase.
    QCoreApplication::processEvents();
    return check(shots.take(window, QStringLiteral("run%1-%2").arg(options.phase).arg(name)), shots.lastError);
}

void EndToEndRun::drive() {
    // Boxes answer at once and are recorded; the one that asks before the
    // marks go up is answered with its upload button.
    presenter = std::make_unique<RecordingPresenter>();
    // Returning Accepted alone would not tell a message box which of its buttons was taken;
    // clicking the button makes clickedButton() report it.
    presenter->onDialog = [](QDialog* dialog) {
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            for (QAbstractButton* button : box->buttons())
                if (button->text() == QStringLiteral("继续上传")) button->click();
        }
        return int(QDialog::Accepted);
    };
    hub = static_cast<LumenaryMainUIService*>(window->hub());
    // The cast gives null if the panel is of another type, and the check below then skips the
    // whole phase.
    shelf = dynamic_cast<FileShelfUIService*>(hub->shelfPanel());
    if (check(shelf != nullptr, "the shelf panel")) {
        if (options.phase == 1) {
            firstRun();
            // These are the boxes that may appear in the first run. The second run passes an empty
            // list, so there a single recorded box is a failure.
            checkMessageBoxes({QStringLiteral("确认没有邀请码"), QStringLiteral("请先关闭后再切换帐号"),
                               QStringLiteral("笔记和书签退出当前阅读时会自动上传到云端"), QStringLiteral("上传成功 !!")});
        } else {
            secondRun();
            checkMessageBoxes({});
        }
    }
    // A failed run leaves windows open: close them, so the main window may close.
    for (int id : {epubId, txtId})
        if (id >= 0 && shelf && shelf->openedReader(id)) closeBook(id);
    // Tasks still running in the background get up to a minute to finish before the main window
    // goes.
    BackgroundWork::waitForDone(60000);
    window->close();
    // A window that refuses to close would keep the event loop going, so the loop is ended here
    // with a failing code.
    if (window->isVisible()) QCoreApplication::exit(1);
}

// Checks in one direction: a box that matches no expected part fails, but an expected part that
// never appeared does not. The steps that depend on a certain box, such as uploadMarks(), look for
// it themselves.
void EndToEndRun::checkMessageBoxes(const QStringList& expected) {
    for (const auto& shown : presenter->shown) {
        // Title and text are joined so that an expected part may be found in either.
        const QString text = shown.title + QLatin1Char(' ') + shown.text;
        bool known = false;
        for (const QString& part : expected) known = known || text.contains(part);
        check(known, QStringLiteral("an unexpected message box (%1): %2").arg(shown.kind, text));
    }
}

// Plays device 1. Steps that later ones build on return early when they fail; plain observations
// are checked and passed over, so one run can report several failures.
bool EndToEndRun::firstRun() {
    // The introduction panel stands for the guest state: it must be showing here, and signUp() and
    // signIn() wait for it to be hidden.
    if (!check(waitFor([&] { return window->initialised() && !hub->introductionPanel()->isHidden(); }),
               "the guest's window after start-up"))
        return false;
    shot(window, "01-guest");
    // importBooks() also sets epubId and txtId, which the steps below use.
    if (!signUp() || !importBooks()) return false;

    ReaderWidget* epub = openBook(epubId);
    if (!check(epub != nullptr, "the EPUB's reading window")) return false;
    turnPage(epub);
    turnPage(epub);
    shot(epub, "05-epub-page3");
    // Switching account waits for the reading windows: refused while one is open.
    const int shownBefore = presenter->shown.size();
    // A true result means only that the pop-up was used and closed, which happens on a refusal
    // too. The checks that follow tell the two outcomes apart.
    if (!switchAccount()) return false;
    // Lets anything the click queued take effect first; otherwise a late switch could pass for a
    // refusal.
    QCoreApplication::processEvents();
    check(hub->isLogin() && shelf->openedReader(epubId) != nullptr,
          "still signed in, the reading window open, after switching account was refused");
    // Exactly one new box is expected. The count is compared first, so last() is never called on
    // an empty list.
    check(presenter->shown.size() == shownBefore + 1 &&
              presenter->shown.last().text.contains(QStringLiteral("请先关闭后再切换帐号")),
          "the refusal says to close the reading window first");
    // With the reading window gone, the same clicks must now go through and lead back to the
    // guest.
    if (!closeBook(epubId)) return false;
    if (!switchAccount()) return false;
    if (!check(waitFor([&] { return !hub->isLogin() && !hub->introductionPanel()->isHidden(); }),
               "the guest's window after switching account"))
        return false;
    shot(window, "05a-switched-to-the-guest");
    if (!signIn()) return false;
    shot(window, "05b-signed-in-again");
    // The shelf comes back on the recent list; the default category holds both books.
    auto* category = childNamed<QPushButton>(window, QStringLiteral("defaultEntry"));
    if (!check(category != nullptr, "the left panel's default category")) return false;
    click(category);
    if (!check(waitFor([&] { return shelf->tileOf(epubId) && shelf->tileOf(txtId); }),
               "both books on the shelf after signing in again"))
        return false;

    ReaderWidget* txt = openBook(txtId);
    if (!check(txt != nullptr, "the TXT's reading window")) return false;
    // The result isn't used: if the text never comes, the comparison below fails and reports it.
    waitFor([&] { return !shownText(txt).isEmpty(); });
    const QString first = shownText(txt).remove(QRegularExpression(QStringLiteral("\\s")));
    // The title and the editor, then the first volume from its heading on.
    const QStringList opening = firstLinesOfGbk(options.corpus + "/tang300-gbk.txt", 4);
    // The left page must equal the first two lines and hold no other words, while the right page
    // further down need only begin with the next two. The size test comes first because the list
    // may be shorter than four.
    check(opening.size() == 4 && first == opening[0] + opening[1],
          QStringLiteral("the GBK book's first page holds its opening chapter \"%1\": %2")
              .arg(opening.mid(0, 2).join(QString()), first.left(40)));
    // The right page of the first spread comes at the latest when the parse
    // that fills it returns.
    waitFor([&] { return !shownText(txt, true).isEmpty(); });
    const QString right = shownText(txt, true).remove(QRegularExpression(QStringLiteral("\\s")));
    check(opening.size() == 4 && right.startsWith(opening[2] + opening[3]),
          QStringLiteral("the TXT spread's right page begins the first volume \"%1\" (page mode %2): \"%3\"")
              .arg(opening.mid(2).join(QString()))
              .arg(static_cast<int>(txt->getPageNum()))
              .arg(right.left(40)));
    shot(txt, "06-txt-first-page");
    if (!check(turnPage(txt), "a page turn in the TXT")) return false;
    // The marks go on the page reached by the turn above, which is also the page whose start is
    // saved for the second run.
    if (!markTheTxt(txt)) return false;
    shot(txt, "07-txt-marks");
    if (!uploadMarks(txt)) return false;
    // Must be read before the window closes, because it comes from the reader's current page.
    txtPage = shownStart(txt);
    if (!closeBook(txtId)) return false;
    check(hub->getReaderPosition(txtId) != 0, "the TXT's reading position is kept");

    if (!syncByTheTitleBar()) return false;
    shot(window, "08-synced");
    if (!uploadFromTheTile(txtId) || !uploadFromTheTile(epubId)) return false;
    shot(window, "09-uploaded");

    // The page and mark numbers are written as strings because JSON numbers are often held as
    // doubles, exact only up to 2^53: 9007199254740993 could come back as 9007199254740992.
    // secondRun() turns them back with toLongLong().
    QJsonObject state{{"epubId", epubId}, {"txtId", txtId}, {"page", QString::number(txtPage)},
                      {"highlight", QString::number(highlightNumber)}, {"note", QString::number(noteNumber)}};
    QFile file(options.stateFile);
    return check(file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(state).toJson()) > 0,
                 "the state for the second run");
}

// Device 2: another HOME, the same account and stand-in.
bool EndToEndRun::secondRun() {
    QFile file(options.stateFile);
    if (!check(file.open(QIODevice::ReadOnly), "the first run's state")) return false;
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    // From here on the ids of device 1 are used to find the books on this device, so the account's
    // data must carry the same ids.
    epubId = state["epubId"].toInt();
    txtId = state["txtId"].toInt();
    txtPage = state["page"].toString().toLongLong();
    highlightNumber = state["highlight"].toString().toLongLong();
    noteNumber = state["note"].toString().toLongLong();

    if (!check(waitFor([&] { return window->initialised() && !hub->introductionPanel()->isHidden(); }),
               "a new device starts as the guest"))
        return false;
    if (!signIn()) return false;
    // No wait is needed, as signIn() returns true only once the sync has stopped running.
    check(FileUIService::FileEBookMap->contains(epubId) && FileUIService::FileEBookMap->contains(txtId),
          "both books on the new device's shelf");
    shot(window, "01-shelf");
    // Both books must be on this device before openBook() is used, since a click on a tile that is
    // only in the cloud starts a download instead.
    if (!downloadByOpening(txtId) || !downloadByOpening(epubId)) return false;
    shot(window, "02-downloaded");

    ReaderWidget* txt = openBook(txtId);
    if (!check(txt != nullptr, "the downloaded TXT's reading window")) return false;
    check(shownStart(txt) == txtPage, QStringLiteral("the TXT opens where device 1 left it: %1, not %2")
                                          .arg(txtPage)
                                          .arg(shownStart(txt)));
    // The marks are waited for, as they need not be there at the moment the window is ready. The
    // note is looked up again below because the wait may have failed.
    check(waitFor([&] { return txt->getTextStress(highlightNumber) && txt->getTextStress(noteNumber); }),
          "device 1's highlight and note");
    if (TextStress* note = txt->getTextStress(noteNumber))
        check(QString::fromStdString(note->getStress()->commentcontent) == kNote, "the note's text");
    shot(txt, "03-txt-on-device-2");
    return closeBook(txtId);
}

QString EndToEndRun::smsCode(const QString& phone) {
    QNetworkAccessManager network;
    QString code;
    // Each pass sends a new request, until a code arrives or waitFor() gives up. A reply that is
    // late, empty or not JSON yields an empty code and so leads to another try; the caller gets an
    // empty string if none succeeds.
    waitFor([&] {
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(options.server + "/test/sms?phone=" + phone)));
        waitFor([reply] { return reply->isFinished(); }, 10000);
        code = QJsonDocument::fromJson(reply->readAll()).object()["code"].toString();
        reply->deleteLater();
        return !code.isEmpty();
    });
    return code;
}

// The left panel's sign-in button, then "register" in the sign-in dialog.
bool EndToEndRun::signUp() {
    UserMainUIService* account = hub->accountService();
    auto* open = childNamed<QPushButton>(window, QStringLiteral("loginButton"));
    if (!check(open != nullptr, "the left panel's sign-in button")) return false;
    // Queued before the click on the sign-in button, so that the step runs from whichever event
    // loop turns next, including one the dialog runs itself. The registration dialog is handled
    // the same way one level down. The lambdas refer to locals of this method, which stay alive
    // through the final wait.
    QTimer::singleShot(0, window, [&] {
        LoginDialog* login = account->getLoginDialog();
        if (!check(login != nullptr, "the sign-in dialog")) return;
        QTimer::singleShot(0, window, [&] {
            RegisterDialog* dialog = account->getRegisterDialog();
            if (!check(dialog != nullptr, "the registration dialog")) return;
            type(dialog->phoneEdit, kPhone);
            click(dialog->checkCodeButton);
            // The code is asked for after the button press and for the same number, since the
            // press is what requests it.
            const QString code = smsCode(kPhone);
            check(!code.isEmpty(), "the SMS code from the stand-in");
            // The nickname field may be absent, in which case it is left out.
            if (dialog->nickNameEdit) type(dialog->nickNameEdit, QStringLiteral("新读者"));
            type(dialog->checkCodeEdit, code);
            type(dialog->passwordEdit, kPassword);
            type(dialog->confirmEdit, kPassword);
            shot(dialog, "02-sign-up");
            // Without an invitation code the first press only warns.
            click(dialog->submitButton);
            click(dialog->submitButton);
            // The service is asked first: once it has no dialog, the saved pointer is not touched,
            // as the dialog may already be destroyed.
            check(waitFor([&] { return account->getRegisterDialog() == nullptr || !dialog->isVisible(); }),
                  "the registration goes through");
        });
        click(login->registerButton);
    });
    click(open);
    // Being signed in isn't enough: waiting for the sync to stop keeps the next step from working
    // on a shelf that is still changing.
    return check(waitFor([&] { return hub->isLogin() && hub->introductionPanel()->isHidden() && !hub->syncRunning(); }),
                 "signed in after the registration");
}

// The user block's indicator, then "切换帐号" in the pop-up it shows.
bool EndToEndRun::switchAccount() {
    auto* indicator = childNamed<QPushButton>(window, QStringLiteral("exitIndicator"));
    if (!check(indicator != nullptr && indicator->isVisible(), "the user block's switch indicator")) return false;
    click(indicator);
    QDialog* popup = hub->accountService()->getSwitchUserDialog();
    // The pop-up must really be on screen before it is clicked, and gets up to ten seconds for
    // that.
    if (!check(popup != nullptr && QTest::qWaitForWindowExposed(popup, 10000), "the switch-account pop-up")) return false;
    // Takes the first push button found and relies on the text check below to confirm that it is
    // the right one.
    auto* button = popup->findChild<QPushButton*>();
    if (!check(button != nullptr && button->text() == QStringLiteral("切换帐号"), "the pop-up's switch button"))
        return false;
    click(button);
    return check(!popup->isVisible(), "the pop-up closes");
}

bool EndToEndRun::signIn() {
    UserMainUIService* account = hub->accountService();
    auto* open = childNamed<QPushButton>(window, QStringLiteral("loginButton"));
    if (!check(open != nullptr, "the left panel's sign-in button")) return false;
    QTimer::singleShot(0, window, [&] {
        LoginDialog* dialog = account->getLoginDialog();
        if (!check(dialog != nullptr, "the sign-in dialog")) return;
        // Typing adds to what a field holds, so a number already filled in would end up joined to
        // this one.
        dialog->phoneEdit->clear();
        type(dialog->phoneEdit, kPhone);
        type(dialog->passwordEdit, kPassword);
        shot(dialog, "00-sign-in");
        click(dialog->loginButton);
        check(waitFor([&] { return account->getLoginDialog() == nullptr || !dialog->isVisible(); }),
              "the sign-in goes through");
    });
    click(open);
    return check(waitFor([&] { return hub->isLogin() && hub->introductionPanel()->isHidden() && !hub->syncRunning(); }),
                 "signed in, with the sync chain done");
}

// Gives the first book of the type that has a valid id and is on this device, or -1. With several
// books of one type the list order decides, so the script imports one of each.
int EndToEndRun::bookIdOfType(int type) {
    for (FileEntity* item : *FileUIService::FileEBookList)
        if (item->bookId >= 0 && item->bookType == type && item->isDownLoad == 1) return item->bookId;
    return -1;
}

bool EndToEndRun::importBooks() {
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(options.corpus + "/live-manual-en.epub"),
                     QUrl::fromLocalFile(options.corpus + "/tang300-gbk.txt")});
    // Builds the drop by hand and delivers it directly, without a drag. The mime data is a local,
    // which is enough because event() handles the drop before it returns.
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    // event() is protected in QWidget but public in QObject. The cast makes the call possible, and
    // virtual dispatch still reaches the window's own handler.
    static_cast<QObject*>(window)->event(&drop);
    if (!check(waitFor([&] {
                   // The ids are members and are set again on each pass; the wait ends once both
                   // are found, as the two imports may finish at different times.
                   epubId = bookIdOfType(static_cast<int>(FileType::Epub));
                   txtId = bookIdOfType(static_cast<int>(FileType::Txt));
                   return epubId >= 0 && txtId >= 0;
               }),
               "both dropped books on the shelf"))
        return false;
    return shot(window, "04-imported");
}

ReaderWidget* EndToEndRun::openBook(int bookId) {
    ShelfTile* tile = shelf->tileOf(bookId);
    if (!check(tile != nullptr, QStringLiteral("the tile of book %1").arg(bookId))) return nullptr;
    click(tile->button());
    ReaderWidget* reader = nullptr;
    // The dialog and its reader are looked up on each pass, because they may appear some time
    // after the click.
    waitFor([&] {
        QDialog* dialog = shelf->openedReader(bookId);
        reader = dialog ? dialog->findChild<ReaderWidget*>() : nullptr;
        return reader && reader->contentReady();
    });
    // After a timeout the reader may exist without its content, so readiness is tested again and
    // such a reader is given back as null.
    return reader && reader->contentReady() ? reader : nullptr;
}

// Esc in the reading window, once the window is the active one (as after a
// click on it).
bool EndToEndRun::closeBook(int bookId) {
    // With no window open for the book this part is skipped, and the wait below succeeds at once.
    if (QDialog* dialog = shelf->openedReader(bookId)) {
        dialog->activateWindow();
        check(QTest::qWaitForWindowActive(dialog, 10000), QStringLiteral("the reading window of book %1 is active").arg(bookId));
        if (auto* reader = dialog->findChild<ReaderWidget*>()) QTest::keyClick(reader, Qt::Key_Escape);
    }
    const bool closed = waitFor([&] { return shelf->openedReader(bookId) == nullptr; });
    // Work started by closing is finished here, and its queued results are delivered next, so that
    // callers can check what was saved.
    BackgroundWork::waitForDone(60000);
    QCoreApplication::processEvents();
    return check(closed, QStringLiteral("the reading window of book %1 closes").arg(bookId));
}

// A tap on the right edge turns the page once it is laid out; a tap made too
// early does nothing, as for a reader pressing too early: tap again until the
// page changes.
bool EndToEndRun::turnPage(ReaderWidget* reader) {
    // The start position identifies the page. It is -1 while no page exists, so the first page to
    // appear then counts as a change.
    const long long before = shownStart(reader);
    // The point lies 15 pixels inside the right edge at half height: for a reader of 1000 by 700
    // that is (985, 350).
    const QPoint edge(reader->width() - 15, reader->height() / 2);
    return waitFor([&] {
        // Tested before tapping, so a turn made by the previous tap ends the wait without another
        // one.
        if (shownStart(reader) != before) return true;
        SyntheticInput::press(reader, edge);
        SyntheticInput::release(reader, edge);
        return false;
    });
}

QString EndToEndRun::shownText(ReaderWidget* reader, bool rightPage) {
    // The lock is held while the page is walked, so that its lines and areas don't change
    // underneath. The text is copied out and stays usable afterwards.
    QMutexLocker locker(reader->getReaderService()->getMutex());
    Page* page = reader->getAbstractReadService()->getPage();
    QString text;
    // Without a page, or without the side asked for, the result is empty, which callers take as
    // not laid out yet.
    TextPage* side = !page ? nullptr : rightPage ? page->rightPage.get() : page->leftPage.get();
    if (!side) return text;
    for (TextLine* line : side->lines)
        for (ElementArea* area : line->areas)
            if (area->element && area->element->elementType() == TextElement::Word)
                text += QString::fromStdString(static_cast<TextWordElement*>(area->element)->text);
    return text;
}

long long EndToEndRun::shownStart(ReaderWidget* reader) {
    QMutexLocker locker(reader->getReaderService()->getMutex());
    Page* page = reader->getAbstractReadService()->getPage();
    Position* start = page ? page->getStartPosition() : nullptr;
    return start ? start->getCurrentNumber() : -1;
}

// The boxes of the words of one line of the shown page, in the reader's
// coordinates; empty when the page has no such line.
QList<QRect> EndToEndRun::wordBoxes(ReaderWidget* reader, int lineIndex) {
    // The boxes are copies and the lock ends with this method, so selectWords() sends its mouse
    // events without holding it.
    QMutexLocker locker(reader->getReaderService()->getMutex());
    Page* page = reader->getAbstractReadService()->getPage();
    QList<QRect> boxes;
    if (!page || !page->leftPage || lineIndex >= static_cast<int>(page->leftPage->lines.size())) return boxes;
    // The left page is the one searched. Both corners belong to the box: a word from x 100 to 119
    // is 20 wide and has its centre at 109.
    for (ElementArea* area : page->leftPage->lines[lineIndex]->areas)
        if (area->element && area->element->elementType() == TextElement::Word)
            boxes << QRect(QPoint(area->xStart, area->yStart), QPoint(area->xEnd, area->yEnd));
    return boxes;
}

// Selects four words of the line with the mouse and waits for the selection
// menu; the selection it shows, or null.
Stress* EndToEndRun::selectWords(ReaderWidget* reader, int lineIndex) {
    const QList<QRect> boxes = wordBoxes(reader, lineIndex);
    // Four words are needed, because the drag runs from the centre of the first to the centre of
    // the fourth.
    if (boxes.size() < 4) return nullptr;
    const QPoint from = boxes[0].center();
    const QPoint to = boxes[3].center();
    SyntheticInput::press(reader, from);
    // The drag passes the halfway point, so the reader sees a movement and not just a jump: from
    // (100, 50) to (160, 50) it goes through (130, 50).
    SyntheticInput::move(reader, (from + to) / 2);
    SyntheticInput::move(reader, to);
    SyntheticInput::release(reader, to);
    waitFor([&] { return reader->isShowSelectMenu(); }, 10000);
    return reader->isShowSelectMenu() ? reader->getCurrentStress() : nullptr;
}

// A tap in the middle of the reading area closes what is open over it.
void EndToEndRun::tapTheReadingArea(ReaderWidget* reader) {
    const QPoint middle(reader->width() / 2, reader->height() / 2);
    SyntheticInput::press(reader, middle);
    SyntheticInput::release(reader, middle);
    // Lets whatever the tap closes disappear before the next step sends input.
    QCoreApplication::processEvents();
}

// A highlight and a note made with the mouse, the selection menu and the keyboard.
bool EndToEndRun::markTheTxt(ReaderWidget* reader) {
    Stress* highlight = selectWords(reader, 0);
    if (!check(highlight != nullptr, "a selection with the mouse shows the menu")) return false;
    shot(reader, "07a-selection-menu");
    // The number is kept rather than the pointer, since the mark is looked up by number later,
    // even in the second run.
    highlightNumber = highlight->getNumber();
    click(reader->getSelectMenu()->actionButton(QStringLiteral("stress")));
    tapTheReadingArea(reader);

    Stress* note = selectWords(reader, 2);
    if (!check(note != nullptr, "a second selection")) return false;
    noteNumber = note->getNumber();
    click(reader->getSelectMenu()->actionButton(QStringLiteral("note")));
    if (!check(reader->isShowNoteDialog() && reader->getNoteDialog()->editor(), "the note dialog")) return false;
    type(reader->getNoteDialog()->editor(), kNote);
    shot(reader, "07b-note");
    // No save button is pressed: the tap closes the note, and the wait below proves that the text
    // was kept.
    tapTheReadingArea(reader);
    return check(waitFor([&] {
                     TextStress* written = reader->getTextStress(noteNumber);
                     return reader->getTextStress(highlightNumber) && written
                            && QString::fromStdString(written->getStress()->commentcontent) == kNote;
                 }),
                 "the highlight and the note are stored");
}

// The reading window's upload button: asked first, then the marks go up.
bool EndToEndRun::uploadMarks(ReaderWidget* reader) {
    // The search starts at the top-level window, as the button need not be inside the reader
    // widget.
    auto* upload = childNamed<QAbstractButton>(reader->window(), QStringLiteral("uploadStress"));
    if (!check(upload != nullptr, "the reading window's upload button")) return false;
    click(upload);
    return check(waitFor([&] {
                     // Looks through the whole record of boxes, so an earlier success message
                     // would count too. In the first run this comes before the uploads from the
                     // tiles.
                     for (const auto& shown : presenter->shown)
                         if (shown.text.contains(QStringLiteral("上传成功"))) return true;
                     return false;
                 }),
                 "the marks go up from the reading window");
}

// The tile's upload button; the upload ends uploaded.
bool EndToEndRun::uploadFromTheTile(int bookId) {
    // Pending updates are handled first, so that the tile's button shows the book's current state.
    QCoreApplication::processEvents();
    ShelfTile* tile = shelf->tileOf(bookId);
    FileEntity* book = FileUIService::FileEBookMap->value(bookId);
    if (!check(tile && book && tile->upLoadButton()->isVisible(), QStringLiteral("the upload button of book %1").arg(bookId)))
        return false;
    click(tile->upLoadButton());
    // Both must hold: the book is marked as uploaded and no transfer is under way.
    const bool uploaded = waitFor([&] { return book->isUpLoad == 1 && book->transferStatus == 0; });
    return check(uploaded, QStringLiteral("book %1 is uploaded (transfer state %2)").arg(bookId).arg(book->transferStatus));
}

// A book that is only in the cloud downloads when its tile is clicked.
bool EndToEndRun::downloadByOpening(int bookId) {
    FileEntity* book = FileUIService::FileEBookMap->value(bookId);
    // The starting state is checked too; otherwise a book already on the device would pass without
    // a download.
    if (!check(book && book->isDownLoad == 0 && book->isUpLoad == 1,
               QStringLiteral("book %1 is in the cloud, not on the new device").arg(bookId)))
        return false;
    ShelfTile* tile = shelf->tileOf(bookId);
    if (!check(tile != nullptr, QStringLiteral("the tile of book %1").arg(bookId))) return false;
    click(tile->button());
    if (!check(waitFor([&] {
                   // The entry is looked up again on each pass, so one replaced in the map during
                   // the download is still seen.
                   book = FileUIService::FileEBookMap->value(bookId);
                   return book && book->isDownLoad == 1 && book->transferStatus == 0;
               }),
               QStringLiteral("book %1 downloads").arg(bookId)))
        return false;
    // An empty path counts as a failure, so the file is examined only when the book's path could
    // be resolved.
    const QString path = LibraryPathGuard::bookFilePath(book->bookPath);
    return check(!path.isEmpty() && LibraryFileCheck::isValid(path),
                 QStringLiteral("book %1's file holds what its name promises").arg(bookId));
}

bool EndToEndRun::syncByTheTitleBar() {
    QPushButton* sync = nullptr;
    // The button is found by its label; if several carry it, the last one found is clicked.
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("数据同步")) sync = button;
    if (!check(sync != nullptr, "the title bar's sync button")) return false;
    click(sync);
    return check(waitFor([&] { return !hub->syncRunning(); }), "the sync ends");
}
