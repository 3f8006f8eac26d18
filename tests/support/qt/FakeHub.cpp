/*
 * Stands in for the main window: operations log themselves through record() and then answer from
 * the public fields, which a test sets beforehand or changes from onCall. Little state changes by
 * itself: reading positions, the register of open dialogs and the hold counts. These link some
 * operations, so a dialog saved for a book makes existOpenedFile() true until it is removed or
 * forgotten. Holding, releasing and asking whether an item is on the shelf leave no entry in
 * `calls`.
 */
#include "tests/support/qt/FakeHub.h"

#include <QDialog>

namespace {
// QVariant has a built-in type for void* but not for const void*, so the const is dropped to store
// the address. A test compares it with the address it passed in.
QVariant pointer(const void* p) { return QVariant::fromValue(const_cast<void*>(p)); }
}  // namespace

QStringList FakeHub::names() const {
    QStringList result;
    for (const Call& call : calls) result.append(call.name);
    return result;
}

// Matches the name alone, so the overloads of one operation come back together and are told apart
// by their arguments.
QList<FakeHub::Call> FakeHub::callsOf(const QString& name) const {
    QList<Call> result;
    for (const Call& call : calls)
        if (call.name == name) result.append(call);
    return result;
}

// The call is appended before onCall runs, so the callback finds it in `calls`. The operation goes
// on only afterwards: a callback that sets `login` during isLogin() changes the answer of that
// same call.
void FakeHub::record(const QString& name, const QVariantList& arguments) {
    calls.append({name, arguments});
    if (onCall) onCall(calls.last());
}

void FakeHub::init() { record(QStringLiteral("init")); }

bool FakeHub::existOpenedFile() {
    record(QStringLiteral("existOpenedFile"));
    return !openedReaders.isEmpty();
}

void FakeHub::showMessage(const QString& text) { record(QStringLiteral("showMessage"), {text}); }

// Shares its recorded name with the text overload; a void* argument instead of a string marks this
// one.
void FakeHub::showMessage(QWidget* content) { record(QStringLiteral("showMessage"), {pointer(content)}); }

void FakeHub::syncData() { record(QStringLiteral("syncData")); }

User* FakeHub::getUser() {
    record(QStringLiteral("getUser"));
    // Points at the fake's own field, so what a caller changes in the user stays visible to the
    // test and to later calls.
    return &user;
}

bool FakeHub::isLogin() {
    record(QStringLiteral("isLogin"));
    return login;
}

void FakeHub::clear() { record(QStringLiteral("clear")); }

void FakeHub::initUserData() { record(QStringLiteral("initUserData")); }

void FakeHub::updateUserStoreInfo() { record(QStringLiteral("updateUserStoreInfo")); }

void FakeHub::showBookShelf() { record(QStringLiteral("showBookShelf")); }

void FakeHub::exitUser(QPoint at) { record(QStringLiteral("exitUser"), {at}); }

void FakeHub::showLoginDialog() { record(QStringLiteral("showLoginDialog")); }

void FakeHub::showFeedBackDialog() { record(QStringLiteral("showFeedBackDialog")); }

void FakeHub::showRegisterDialog() { record(QStringLiteral("showRegisterDialog")); }

void FakeHub::guestBooksToLoginUser() { record(QStringLiteral("guestBooksToLoginUser")); }

QList<FileEntity*>* FakeHub::getRecentBookList() {
    record(QStringLiteral("getRecentBookList"));
    // The fake keeps ownership of the list. saveRecentRead() and removeRecentRead() only record,
    // so the list holds what the test or a caller put there.
    return &recent;
}

void FakeHub::saveRecentRead(FileEntity* book) { record(QStringLiteral("saveRecentRead"), {pointer(book)}); }

void FakeHub::removeRecentRead(FileEntity* book) { record(QStringLiteral("removeRecentRead"), {pointer(book)}); }

long long FakeHub::getReaderPosition(long long bookId) {
    record(QStringLiteral("getReaderPosition"), {bookId});
    // A book without a saved position gives 0, the same answer as a position saved as 0.
    return positions.value(bookId, 0);
}

void FakeHub::saveReaderPosition(long long position, long long bookId) {
    record(QStringLiteral("saveReaderPosition"), {position, bookId});
    // The call is recorded even when signed out, but the position is dropped. With `login` false,
    // saving 40 for book 7 logs {40, 7}, and a book 7 that had no position still reads 0.
    if (login) positions.insert(bookId, position);
}

void FakeHub::setReaderWindows(long long bookId) { record(QStringLiteral("setReaderWindows"), {bookId}); }

void FakeHub::removeCurrentOpenedReader(long long bookId) {
    record(QStringLiteral("removeCurrentOpenedReader"), {bookId});
    // take() unregisters the dialog first and gives null for an unknown id, which is then skipped.
    // The deletion waits for the event loop, so a dialog may ask for its own removal from one of
    // its handlers.
    if (QDialog* dialog = openedReaders.take(bookId)) dialog->deleteLater();
}

void FakeHub::saveCurrentOpenedReader(long long bookId, QDialog* dialog) {
    record(QStringLiteral("saveCurrentOpenedReader"), {bookId, pointer(dialog)});
    // A second dialog for the same id replaces the first in the register without deleting it.
    openedReaders.insert(bookId, dialog);
}

void FakeHub::addFilesCommon(const QStringList& files) { record(QStringLiteral("addFilesCommon"), {files}); }

void FakeHub::updateFile(FileEntity* book) { record(QStringLiteral("updateFile"), {pointer(book)}); }

void FakeHub::updateFileAndShelf(FileEntity* book) { record(QStringLiteral("updateFileAndShelf"), {pointer(book)}); }

void FakeHub::updateLocalFile(FileEntity* book) { record(QStringLiteral("updateLocalFile"), {pointer(book)}); }

void FakeHub::addMindFile(FileEntity* mindMap) { record(QStringLiteral("addMindFile"), {pointer(mindMap)}); }

void FakeHub::addMindFile(FileEntity* mindMap, const char* slot, QObject* receiver) {
    // Nothing is connected or invoked here; a test that needs the slot to run must call it itself.
    record(QStringLiteral("addMindFile"), {pointer(mindMap), QString::fromLatin1(slot), pointer(receiver)});
}

void FakeHub::uploadFile(FileEntity* book) { record(QStringLiteral("uploadFile"), {pointer(book)}); }

void FakeHub::forgetOpenedReader(long long bookId) {
    record(QStringLiteral("forgetOpenedReader"), {bookId});
    openedReaders.remove(bookId);
}

// A first hold creates the entry at 0 and raises it to 1.
void FakeHub::holdItem(FileEntity* item) { ++held[item]; }

void FakeHub::releaseItem(FileEntity* item) {
    // Two holds need two releases: 2 becomes 1 and stays, then 0 removes the entry. A release
    // without a hold goes to -1 and is removed too, so no negative count remains.
    if (--held[item] <= 0) held.remove(item);
}

// Compares addresses, and an item is on the shelf unless the test listed it in `offShelf`.
bool FakeHub::isOnShelf(const FileEntity* item) const { return !offShelf.contains(item); }

bool FakeHub::getDefautCategoryId() {
    record(QStringLiteral("getDefautCategoryId"));
    // Answers from the same field as defaultCategoryISSelected(), so one setting drives both and
    // only the recorded names differ.
    return defaultCategorySelected;
}

bool FakeHub::recentReadISSelected() {
    record(QStringLiteral("recentReadISSelected"));
    return recentSelected;
}

bool FakeHub::defaultCategoryISSelected() {
    record(QStringLiteral("defaultCategoryISSelected"));
    return defaultCategorySelected;
}

int FakeHub::getCurrentCategoryId() {
    record(QStringLiteral("getCurrentCategoryId"));
    return currentCategoryId;
}

void FakeHub::showUserFileShelf() { record(QStringLiteral("showUserFileShelf")); }

// The id is only recorded; getCurrentCategoryId() keeps answering from its own field.
void FakeHub::showUserFileShelf(int categoryId) { record(QStringLiteral("showUserFileShelf"), {categoryId}); }

void FakeHub::showUserRecentBookShelf() { record(QStringLiteral("showUserRecentBookShelf")); }

void FakeHub::showDefaultCategoryBooks() { record(QStringLiteral("showDefaultCategoryBooks")); }

void FakeHub::setRightWidgetVisible(bool visible) { record(QStringLiteral("setRightWidgetVisible"), {visible}); }

QWidget* FakeHub::getMainWindow() {
    record(QStringLiteral("getMainWindow"));
    return mainWindow;
}

QSize FakeHub::getMainWindowSize() {
    record(QStringLiteral("getMainWindowSize"));
    return mainWindowSize;
}

int FakeHub::getTitleHeight() {
    record(QStringLiteral("getTitleHeight"));
    return titleHeight;
}

QString FakeHub::getFontName() {
    record(QStringLiteral("getFontName"));
    return fontName;
}

QString FakeHub::getXhtmlTemplateFile() {
    record(QStringLiteral("getXhtmlTemplateFile"));
    return xhtmlTemplateFile;
}

QString FakeHub::getDataPath() {
    record(QStringLiteral("getDataPath"));
    return dataPath;
}

void FakeHub::startLoading() { record(QStringLiteral("startLoading")); }

void FakeHub::stopLoading() { record(QStringLiteral("stopLoading")); }

// Only the event's address is kept. An event usually lives no longer than its delivery, so its
// contents are to be read in onCall, not from `calls` later.
void FakeHub::changeEvent(QEvent* event) { record(QStringLiteral("changeEvent"), {pointer(event)}); }

void FakeHub::resizeEvent(QResizeEvent* event) { record(QStringLiteral("resizeEvent"), {pointer(event)}); }
