#include "tests/e2e/EndToEndRun.h"

#include "account/ui/LoginDialog.h"
#include "account/ui/RegisterDialog.h"
#include "account/ui/UserMainUIService.h"
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/ConfigBaseService.h"
#include "app/foundation/http/CloudSettings.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"
#include "core/foundation/model/Position.h"
#include "library/cache/FileType.h"
#include "library/cache/FileUIService.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/open/ReaderService.h"
#include "reader/engine/stress/TextStress.h"
#include "reader/window/NoteDialogUIService.h"
#include "reader/window/ReaderWidget.h"
#include "reader/window/SelectMenuUIService.h"
#include "shell/ApplicationRun.h"
#include "shell/FileShelfUIService.h"
#include "shell/LumenaryMainUIService.h"
#include "shell/MainWindow.h"
#include "shell/ServerAddresses.h"
#include "shell/ShelfTile.h"
#include "standin/StandInServer.h"
#include "tests/app/foundation/http/HttpTestSupport.h"
#include "tests/support/qt/RecordingPresenter.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QApplication>
#include <QDialog>
#include <QDropEvent>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextEdit>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace {

const QString kPhone = QStringLiteral("13700000001");
const QString kPassword = QStringLiteral("secret-e2e-1");
const QString kNote = QStringLiteral("一条笔记");

// The first line of a GBK text with its blanks taken out, as the engine
// shows the words.
QString firstLineOfGbk(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QString();
    QTextCodec* codec = QTextCodec::codecForName("GB18030");
    const QStringList lines = codec->toUnicode(file.read(4096)).split(QLatin1Char('\n'));
    for (QString line : lines) {
        line.remove(QRegularExpression(QStringLiteral("\\s")));
        if (!line.isEmpty()) return line;
    }
    return QString();
}

// The stand-in program's kit key pair and bucket (its defaults) in the
// settings, as a deployment would store the real kit's.
void useTheStandInsKit() {
    const standin::StandInServer::Options standIn;
    AppConfigService folders;
    ConfigBaseService settings(AppConfigService::getDatabasePath());
    settings.init();
    settings.reset(QStringLiteral("app"), QStringLiteral("appConfig"));
    settings.setStringValueByName(CloudSettings::AccessKeyKey, QString::fromStdString(standIn.kitAccessKey));
    settings.setStringValueByName(CloudSettings::SecretKeyKey, QString::fromStdString(standIn.kitSecretKey));
    settings.setStringValueByName(CloudSettings::BucketKey, QString::fromStdString(standIn.bucket));
    CloudSettings::reload();
}

}  // namespace

EndToEndRun::EndToEndRun(const Options& options) : options(options), shots(options.shots) {}
EndToEndRun::~EndToEndRun() = default;

int EndToEndRun::run(QApplication& app, const Options& options) {
    if (!ServerAddresses::pointAllAt(options.server)) return 100;
    useTheStandInsKit();
    EndToEndRun script(options);
    const int code = ApplicationRun::run(app, [&script](MainWindow& window) {
        script.window = &window;
        QTimer::singleShot(0, &window, [&script] { script.drive(); });
    });
    if (code != 0) std::fprintf(stderr, "e2e: the event loop ended with %d\n", code);
    return code != 0 ? code : script.failures;
}

bool EndToEndRun::check(bool condition, const QString& what) {
    if (!condition) {
        ++failures;
        std::fprintf(stderr, "e2e run %d FAILED: %s\n", options.phase, qPrintable(what));
    }
    return condition;
}

bool EndToEndRun::shot(QWidget* window, const QString& name) {
    QCoreApplication::processEvents();
    return check(shots.take(window, QStringLiteral("run%1-%2").arg(options.phase).arg(name)), shots.lastError);
}

void EndToEndRun::drive() {
    // Boxes answer at once (and are recorded): the run is about the windows.
    presenter = std::make_unique<RecordingPresenter>();
    hub = static_cast<LumenaryMainUIService*>(window->hub());
    shelf = dynamic_cast<FileShelfUIService*>(hub->shelfPanel());
    if (check(shelf != nullptr, "the shelf panel")) {
        if (options.phase == 1) firstRun();
        else secondRun();
    }
    for (const auto& shown : presenter->shown)
        std::fprintf(stderr, "e2e run %d shown: %s %s\n", options.phase, qPrintable(shown.kind), qPrintable(shown.text));
    // A failed run leaves windows open: close them, so the main window may close.
    for (int id : {epubId, txtId})
        if (id >= 0 && shelf && shelf->openedReader(id)) closeBook(id);
    QThreadPool::globalInstance()->waitForDone(60000);
    window->close();
    if (window->isVisible()) QCoreApplication::exit(1);
}

bool EndToEndRun::firstRun() {
    if (!check(waitFor([&] { return window->initialised() && !hub->introductionPanel()->isHidden(); }),
               "the guest's window after start-up"))
        return false;
    shot(window, "01-guest");
    if (!signUp() || !signInAgain() || !importBooks()) return false;

    ReaderWidget* epub = openBook(epubId);
    if (!check(epub != nullptr, "the EPUB's reading window")) return false;
    QMetaObject::invokeMethod(epub, "entryNextPage");
    QMetaObject::invokeMethod(epub, "entryNextPage");
    shot(epub, "05-epub-page3");
    if (!closeBook(epubId)) return false;

    ReaderWidget* txt = openBook(txtId);
    if (!check(txt != nullptr, "the TXT's reading window")) return false;
    const QString first = shownText(txt);
    const QString opening = firstLineOfGbk(options.corpus + "/tang300-gbk.txt");
    check(!opening.isEmpty() && first.startsWith(opening),
          QStringLiteral("the GBK book's first page starts with its first line \"%1\": %2").arg(opening, first.left(40)));
    shot(txt, "06-txt-first-page");
    // A turn asked for before the next page is laid out does nothing, as for a
    // reader pressing too early: ask again until the page changes.
    check(waitFor([&] {
              if (shownText(txt) != first) return true;
              QMetaObject::invokeMethod(txt, "entryNextPage");
              return false;
          }),
          "a page turn in the TXT");
    if (!markTheTxt(txt)) return false;
    shot(txt, "07-txt-marks");
    txtPage = shownStart(txt);
    if (!closeBook(txtId)) return false;
    txtPosition = hub->getReaderPosition(txtId);
    check(txtPosition != 0, "the TXT's reading position is kept");

    if (!syncByTheTitleBar()) return false;
    shot(window, "08-synced");
    if (!startUpload()) return false;

    QJsonObject state{{"epubId", epubId}, {"txtId", txtId}, {"page", QString::number(txtPage)},
                      {"highlight", QString::number(highlightNumber)}, {"note", QString::number(noteNumber)}};
    QFile file(options.stateFile);
    return check(file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(state).toJson()) > 0,
                 "the state for the second run");
}

bool EndToEndRun::secondRun() {
    QFile file(options.stateFile);
    if (!check(file.open(QIODevice::ReadOnly), "the first run's state")) return false;
    const QJsonObject state = QJsonDocument::fromJson(file.readAll()).object();
    epubId = state["epubId"].toInt();
    txtId = state["txtId"].toInt();
    txtPage = state["page"].toString().toLongLong();
    highlightNumber = state["highlight"].toString().toLongLong();
    noteNumber = state["note"].toString().toLongLong();

    if (!check(waitFor([&] {
                   return window->initialised() && hub->isLogin() && hub->introductionPanel()->isHidden()
                          && !hub->syncRunning();
               }),
               "signed in again, with the sync chain done"))
        return false;
    check(FileUIService::FileEBookMap->contains(epubId) && FileUIService::FileEBookMap->contains(txtId),
          "both books on the shelf");
    shot(window, "01-shelf");

    ReaderWidget* txt = openBook(txtId);
    if (!check(txt != nullptr, "the TXT's reading window")) return false;
    check(shownStart(txt) == txtPage, QStringLiteral("the TXT opens where the reader left it: %1, not %2")
                                          .arg(txtPage)
                                          .arg(shownStart(txt)));
    check(waitFor([&] { return txt->getTextStress(highlightNumber) && txt->getTextStress(noteNumber); }),
          "the highlight and the note");
    if (TextStress* note = txt->getTextStress(noteNumber))
        check(QString::fromStdString(note->getStress()->commentcontent) == kNote, "the note's text");
    shot(txt, "02-txt-again");
    return closeBook(txtId);
}

QString EndToEndRun::smsCode(const QString& phone) {
    QNetworkAccessManager network;
    QString code;
    waitFor([&] {
        QNetworkReply* reply = network.get(QNetworkRequest(QUrl(options.server + "/test/sms?phone=" + phone)));
        waitFor([reply] { return reply->isFinished(); }, 10000);
        code = QJsonDocument::fromJson(reply->readAll()).object()["code"].toString();
        reply->deleteLater();
        return !code.isEmpty();
    });
    return code;
}

bool EndToEndRun::signUp() {
    UserMainUIService* account = hub->accountService();
    QTimer::singleShot(0, window, [&] {
        RegisterDialog* dialog = account->getRegisterDialog();
        if (!check(dialog != nullptr, "the registration dialog")) return;
        dialog->phoneEdit->setText(kPhone);
        dialog->checkCodeButton->click();
        const QString code = smsCode(kPhone);
        check(!code.isEmpty(), "the SMS code from the stand-in");
        if (dialog->nickNameEdit) dialog->nickNameEdit->setText(QStringLiteral("新读者"));
        dialog->checkCodeEdit->setText(code);
        dialog->passwordEdit->setText(kPassword);
        dialog->confirmEdit->setText(kPassword);
        shot(dialog, "02-sign-up");
        // Without an invitation code the first press only warns.
        dialog->submitButton->click();
        dialog->submitButton->click();
        check(waitFor([&] { return account->getRegisterDialog() == nullptr || !dialog->isVisible(); }),
              "the registration goes through");
    });
    hub->showRegisterDialog();
    return check(waitFor([&] { return hub->isLogin() && hub->introductionPanel()->isHidden() && !hub->syncRunning(); }),
                 "signed in after the registration");
}

bool EndToEndRun::signInAgain() {
    UserMainUIService* account = hub->accountService();
    hub->exitUser(QPoint(40, 40));
    QDialog* popup = account->getSwitchUserDialog();
    if (!check(popup && popup->findChild<QPushButton*>(), "the switch-account pop-up")) return false;
    popup->findChild<QPushButton*>()->click();
    if (!check(waitFor([&] { return !hub->isLogin() && !hub->introductionPanel()->isHidden(); }),
               "the guest's window after switching account"))
        return false;
    QTimer::singleShot(0, window, [&] {
        LoginDialog* dialog = account->getLoginDialog();
        if (!check(dialog != nullptr, "the sign-in dialog")) return;
        dialog->phoneEdit->setText(kPhone);
        dialog->passwordEdit->setText(kPassword);
        shot(dialog, "03-sign-in");
        dialog->loginButton->click();
        check(waitFor([&] { return account->getLoginDialog() == nullptr || !dialog->isVisible(); }),
              "the sign-in goes through");
    });
    hub->showLoginDialog();
    return check(waitFor([&] { return hub->isLogin() && hub->introductionPanel()->isHidden() && !hub->syncRunning(); }),
                 "signed in again");
}

int EndToEndRun::bookIdOfType(int type) {
    for (FileEntity* item : *FileUIService::FileEBookList)
        if (item->bookId >= 0 && item->bookType == type && item->isDownLoad == 1) return item->bookId;
    return -1;
}

bool EndToEndRun::importBooks() {
    QMimeData dropped;
    dropped.setUrls({QUrl::fromLocalFile(options.corpus + "/live-manual-en.epub"),
                     QUrl::fromLocalFile(options.corpus + "/tang300-gbk.txt")});
    QDropEvent drop(QPointF(400, 300), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    static_cast<QObject*>(window)->event(&drop);
    if (!check(waitFor([&] {
                   epubId = bookIdOfType(static_cast<int>(FileType::Epub));
                   txtId = bookIdOfType(static_cast<int>(FileType::Txt));
                   return epubId >= 0 && txtId >= 0;
               }),
               "both dropped books on the shelf"))
        return false;
    hub->showUserFileShelf();
    return shot(window, "04-imported");
}

ReaderWidget* EndToEndRun::openBook(int bookId) {
    hub->showDefaultCategoryBooks();
    QCoreApplication::processEvents();
    ShelfTile* tile = shelf->tileOf(bookId);
    if (!check(tile != nullptr, QStringLiteral("the tile of book %1").arg(bookId))) return nullptr;
    tile->button()->click();
    ReaderWidget* reader = nullptr;
    waitFor([&] {
        QDialog* dialog = shelf->openedReader(bookId);
        reader = dialog ? dialog->findChild<ReaderWidget*>() : nullptr;
        return reader && reader->contentReady();
    });
    return reader && reader->contentReady() ? reader : nullptr;
}

bool EndToEndRun::closeBook(int bookId) {
    if (QDialog* dialog = shelf->openedReader(bookId)) dialog->close();
    const bool closed = waitFor([&] { return shelf->openedReader(bookId) == nullptr; });
    QThreadPool::globalInstance()->waitForDone(60000);
    QCoreApplication::processEvents();
    return check(closed, QStringLiteral("the reading window of book %1 closes").arg(bookId));
}

QString EndToEndRun::shownText(ReaderWidget* reader) {
    QMutexLocker locker(reader->getReaderService()->getMutex());
    Page* page = reader->getAbstractReadService()->getPage();
    QString text;
    if (!page || !page->leftPage) return text;
    for (TextLine* line : page->leftPage->lines)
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
    QMutexLocker locker(reader->getReaderService()->getMutex());
    Page* page = reader->getAbstractReadService()->getPage();
    QList<QRect> boxes;
    if (!page || !page->leftPage || lineIndex >= static_cast<int>(page->leftPage->lines.size())) return boxes;
    for (ElementArea* area : page->leftPage->lines[lineIndex]->areas)
        if (area->element && area->element->elementType() == TextElement::Word)
            boxes << QRect(QPoint(area->xStart, area->yStart), QPoint(area->xEnd, area->yEnd));
    return boxes;
}

// Selects four words of the line with the mouse and waits for the selection
// menu; the selection it shows, or null.
Stress* EndToEndRun::selectWords(ReaderWidget* reader, int lineIndex) {
    const QList<QRect> boxes = wordBoxes(reader, lineIndex);
    if (boxes.size() < 4) return nullptr;
    const QPoint from = boxes[0].center();
    const QPoint to = boxes[3].center();
    SyntheticInput::press(reader, from);
    SyntheticInput::move(reader, (from + to) / 2);
    SyntheticInput::move(reader, to);
    SyntheticInput::release(reader, to);
    waitFor([&] { return reader->isShowSelectMenu(); }, 10000);
    return reader->isShowSelectMenu() ? reader->getCurrentStress() : nullptr;
}

// A highlight and a note made with the mouse and the selection menu.
bool EndToEndRun::markTheTxt(ReaderWidget* reader) {
    Stress* highlight = selectWords(reader, 0);
    if (!check(highlight != nullptr, "a selection with the mouse shows the menu")) return false;
    shot(reader, "07a-selection-menu");
    reader->getSelectMenu()->actionButton(QStringLiteral("stress"))->click();
    highlightNumber = highlight->getNumber();
    reader->runClose();

    Stress* note = selectWords(reader, 2);
    if (!check(note != nullptr, "a second selection")) return false;
    reader->getSelectMenu()->actionButton(QStringLiteral("note"))->click();
    if (!check(reader->isShowNoteDialog() && reader->getNoteDialog()->editor(), "the note dialog")) return false;
    reader->getNoteDialog()->editor()->setPlainText(kNote);
    shot(reader, "07b-note");
    noteNumber = note->getNumber();
    reader->getNoteDialog()->hideNoteDialog();
    return check(waitFor([&] { return reader->getTextStress(highlightNumber) && reader->getTextStress(noteNumber); }),
                 "the highlight and the note are stored");
}

// Starts the EPUB's upload from its tile; the run then quits while it runs.
bool EndToEndRun::startUpload() {
    hub->showDefaultCategoryBooks();
    QCoreApplication::processEvents();
    ShelfTile* tile = shelf->tileOf(epubId);
    FileEntity* book = FileUIService::FileEBookMap->value(epubId);
    if (!check(tile && book && tile->upLoadButton()->isVisible(), "the EPUB's upload button")) return false;
    tile->upLoadButton()->click();
    return check(waitFor([&] { return book->transferStatus >= 2 || book->isUpLoad == 1; }), "the upload starts");
}

bool EndToEndRun::syncByTheTitleBar() {
    QPushButton* sync = nullptr;
    for (QPushButton* button : window->findChildren<QPushButton*>())
        if (button->text() == QStringLiteral("数据同步")) sync = button;
    if (!check(sync != nullptr, "the title bar's sync button")) return false;
    sync->click();
    return check(waitFor([&] { return !hub->syncRunning(); }), "the sync ends");
}
