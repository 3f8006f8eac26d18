#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class FileEntity;
class QDialog;
class QEvent;
class QResizeEvent;
class QWidget;
class User;

// The main window's hub: the one object through which the reading windows, the
// mind-map editor, the account dialogs and the main window's panels reach the
// main window's shared state (current user, open windows, reading positions,
// recent reads, shelf and categories, message box, loading animation). The
// shell implements it once; every caller holds a raw pointer it does not own,
// and the hub outlives them all. Every operation is called on the UI thread;
// those that talk to a server only start jobs whose results arrive later.
// Book ids are the shelf's ids as signed 64-bit numbers.
class MainWindowHandler : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Builds the main window's services and user interface; called once.
    virtual void init() = 0;
    // True when a reading or mind-map window is registered as open.
    virtual bool existOpenedFile() = 0;
    // Shows the text (or the widget) in the main window's modal message box;
    // returns when the user has closed it, running a nested event loop.
    virtual void showMessage(const QString& text) = 0;
    virtual void showMessage(QWidget* content) = 0;
    // Starts the signed-in user's data sync.
    virtual void syncData() = 0;
    // The current user, never null: the guest when nobody is signed in.
    virtual User* getUser() = 0;
    virtual bool isLogin() = 0;
    // Empties the account state, the left panel and the shelf.
    virtual void clear() = 0;
    // Reloads the current user's data, then rebuilds the main window for them.
    virtual void initUserData() = 0;
    virtual void updateUserStoreInfo() = 0;
    // Activates and raises the main window.
    virtual void showBookShelf() = 0;
    // Shows the account-switch pop-up at the global point.
    virtual void exitUser(QPoint at) = 0;
    virtual void showLoginDialog() = 0;
    virtual void showFeedBackDialog() = 0;
    virtual void showRegisterDialog() = 0;
    virtual void guestBooksToLoginUser() = 0;
    // The recently read books, most recent first; owned by the hub.
    virtual QList<FileEntity*>* getRecentBookList() = 0;
    // Signed-in user only: moves the book to the front and saves the read.
    virtual void saveRecentRead(FileEntity* book) = 0;
    // Removes that entry (by pointer) from the in-memory list.
    virtual void removeRecentRead(FileEntity* book) = 0;
    // The packed position stored for the book; 0 when none.
    virtual long long getReaderPosition(long long bookId) = 0;
    // Signed-in user only: stores and saves the position; the guest's is dropped.
    virtual void saveReaderPosition(long long position, long long bookId) = 0;
    virtual void setReaderWindows(long long bookId) = 0;
    // Unregisters the book's window and deletes its dialog from the event
    // loop: the caller must not touch its dialog afterwards.
    virtual void removeCurrentOpenedReader(long long bookId) = 0;
    // Registers the dialog as the book's open window.
    virtual void saveCurrentOpenedReader(long long bookId, QDialog* dialog) = 0;
    // Adds the files to the current shelf, as the add button does.
    virtual void addFilesCommon(const QStringList& files) = 0;
    virtual void updateFile(FileEntity* book) = 0;
    virtual void updateFileAndShelf(FileEntity* book) = 0;
    virtual void updateLocalFile(FileEntity* book) = 0;
    virtual void addMindFile(FileEntity* mindMap) = 0;
    // As above; the result signal addBookFinish(QList<FileEntity*>*, QObject*,
    // QString) goes to the receiver's slot.
    virtual void addMindFile(FileEntity* mindMap, const char* slot, QObject* receiver) = 0;
    // Starts the upload of a signed-in user's book or map to cloud storage.
    virtual void uploadFile(FileEntity* book) = 0;
    virtual bool getDefautCategoryId() = 0;
    virtual bool recentReadISSelected() = 0;
    virtual bool defaultCategoryISSelected() = 0;
    virtual int getCurrentCategoryId() = 0;
    // Redraws the shelf of the current selection.
    virtual void showUserFileShelf() = 0;
    virtual void showUserFileShelf(int categoryId) = 0;
    virtual void showUserRecentBookShelf() = 0;
    virtual void showDefaultCategoryBooks() = 0;
    // Toggles the function-introduction panel; the flag is not read.
    virtual void setRightWidgetVisible(bool visible) = 0;
    virtual QWidget* getMainWindow() = 0;
    // The main window's size less its shadow margins.
    virtual QSize getMainWindowSize() = 0;
    virtual int getTitleHeight() = 0;
    // The UI font family.
    virtual QString getFontName() = 0;
    // The XHTML page template of TXT chapters in the library folder.
    virtual QString getXhtmlTemplateFile() = 0;
    // The parse-cache folder relative to the library folder.
    virtual QString getDataPath() = 0;
    virtual void startLoading() = 0;
    virtual void stopLoading() = 0;
    virtual void changeEvent(QEvent* event) = 0;
    // Re-lays out the function-introduction panel for the main window's size.
    virtual void resizeEvent(QResizeEvent* event) = 0;

signals:
    // The current user's panels and shelf are set: once the start-up job has
    // loaded the user, and again after each change of user.
    void userShown();
};
