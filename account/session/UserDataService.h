#pragma once

#include <QList>
#include <QMap>

class FileEntity;
class QObject;
class QThreadPool;
class User;
class UserConfigService;

// The main-window hub's account data: the signed-in user's reading positions
// (book id → packed position of the start of the page last read) and the
// recently read books (most recent first, each once; the entries belong to
// the shelf cache, which takes a book out of the list before it frees it).
// Both containers live as long as this object, so the pointers handed out
// stay valid; only the UI thread changes them. The guest adds to neither.
// The hub owns one and forwards its operations here.
class UserDataService {
public:
    // The pool runs the start-up load and the two save jobs.
    UserDataService(QThreadPool* pool, UserConfigService* settings);
    ~UserDataService();
    UserDataService(const UserDataService&) = delete;
    UserDataService& operator=(const UserDataService&) = delete;

    // Starts the load of the current user's data (UserInitService) on the
    // pool; its initUserFinish() reaches the receiver's slot (SLOT() form).
    void initUserData(QObject* receiver, const char* slot);
    // The recent list anew from the stored ids; ids that are no numbers or
    // name no book of the shelf drop out.
    void loadRecentRead();
    QList<FileEntity*>* getRecentBookList();
    // Signed-in user only: the book goes to the front of the recent list and
    // is reported to the server.
    void saveUserRecentRead(FileEntity* book);
    QMap<long long, long long>* getReadPositionMap();
    // Signed-in user only: records the book's position and sends it.
    void saveReaderPosition(long long position, long long bookId);
    // 0 when none is recorded.
    long long getReaderPosition(long long bookId) const;
    // Someone is signed in and has not signed out.
    bool isLogin() const;
    User* getUser() const;
    // Empties the positions and the recent list (the entries are not freed).
    void clear();

private:
    static bool isGuest();

    QMap<long long, long long>* positions;
    QList<FileEntity*>* recentBooks;
    QThreadPool* pool;
    UserConfigService* settings;
};
