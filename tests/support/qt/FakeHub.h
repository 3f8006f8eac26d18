#pragma once

#include "app/foundation/record/User.h"
#include "hub/MainWindowHandler.h"
#include "hub/OpenedWindowRegistry.h"

#include <QHash>
#include <QSet>
#include <QVariantList>

#include <functional>

// A main-window hub for the window, account, mind-map and shell tests: it
// records every call with its arguments, in order, and never blocks (the
// message box records its text and returns). Its answers are the public
// fields below; positions are kept for a signed-in user only, as the hub does.
class FakeHub : public MainWindowHandler, public OpenedWindowRegistry {
    Q_OBJECT
public:
    struct Call {
        QString name;
        // Pointers as QVariant of void*, other arguments as themselves.
        QVariantList arguments;
    };

    // The calls so far, in order.
    QList<Call> calls;
    // Called with each call as it is recorded, on the caller's thread.
    std::function<void(const Call&)> onCall;
    // The names of the calls so far, in order.
    QStringList names() const;
    // The calls of one operation, in order.
    QList<Call> callsOf(const QString& name) const;

    User user;
    bool login = false;
    QList<FileEntity*> recent;
    QHash<long long, long long> positions;
    QWidget* mainWindow = nullptr;
    QSize mainWindowSize{1000, 800};
    int titleHeight = 50;
    QString fontName;
    QString xhtmlTemplateFile;
    QString dataPath = QStringLiteral("/reader/bookdata/");
    bool defaultCategorySelected = false;
    bool recentSelected = false;
    int currentCategoryId = 0;

    void init() override;
    bool existOpenedFile() override;
    void showMessage(const QString& text) override;
    void showMessage(QWidget* content) override;
    void syncData() override;
    User* getUser() override;
    bool isLogin() override;
    void clear() override;
    void initUserData() override;
    void updateUserStoreInfo() override;
    void showBookShelf() override;
    void exitUser(QPoint at) override;
    void showLoginDialog() override;
    void showFeedBackDialog() override;
    void showRegisterDialog() override;
    void guestBooksToLoginUser() override;
    QList<FileEntity*>* getRecentBookList() override;
    void saveRecentRead(FileEntity* book) override;
    void removeRecentRead(FileEntity* book) override;
    long long getReaderPosition(long long bookId) override;
    void saveReaderPosition(long long position, long long bookId) override;
    void setReaderWindows(long long bookId) override;
    // Deletes a registered dialog later, as the hub does.
    void removeCurrentOpenedReader(long long bookId) override;
    void saveCurrentOpenedReader(long long bookId, QDialog* dialog) override;
    void addFilesCommon(const QStringList& files) override;
    void updateFile(FileEntity* book) override;
    void updateFileAndShelf(FileEntity* book) override;
    void updateLocalFile(FileEntity* book) override;
    void addMindFile(FileEntity* mindMap) override;
    void addMindFile(FileEntity* mindMap, const char* slot, QObject* receiver) override;
    void uploadFile(FileEntity* book) override;
    // Forgets the registration only: the dialog stays alive.
    void forgetOpenedReader(long long bookId) override;
    // Counts the holds of each item in `held`; an item of `offShelf` is not on the shelf.
    void holdItem(FileEntity* item) override;
    void releaseItem(FileEntity* item) override;
    bool isOnShelf(const FileEntity* item) const override;
    bool getDefautCategoryId() override;
    bool recentReadISSelected() override;
    bool defaultCategoryISSelected() override;
    int getCurrentCategoryId() override;
    void showUserFileShelf() override;
    void showUserFileShelf(int categoryId) override;
    void showUserRecentBookShelf() override;
    void showDefaultCategoryBooks() override;
    void setRightWidgetVisible(bool visible) override;
    QWidget* getMainWindow() override;
    QSize getMainWindowSize() override;
    int getTitleHeight() override;
    QString getFontName() override;
    QString getXhtmlTemplateFile() override;
    QString getDataPath() override;
    void startLoading() override;
    void stopLoading() override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

    // The dialogs registered as open windows, by book id.
    QHash<long long, QDialog*> openedReaders;
    // The items windows hold, with their holds; an item without any is absent.
    QHash<const FileEntity*, int> held;
    QSet<const FileEntity*> offShelf;

private:
    void record(const QString& name, const QVariantList& arguments = {});
};
