/*
 * Two containers held in memory feed the reader and the recent list, while jobs on the pool carry
 * changes outward. initUserData fills the user, settings and shelf cache, so loadRecentRead is of
 * use only after its finish signal: it resolves stored ids against that cache. The save methods
 * change the container first and then queue a job, so the interface sees the new state at once.
 */
#include "account/session/UserDataService.h"

#include "account/config/UserConfigService.h"
#include "account/session/UserInitService.h"
#include "account/user/UserService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "library/cache/FileUIService.h"
#include "library/job/BookReadPositionSaveService.h"
#include "library/job/BookSaveRecentReadService.h"

#include <QThreadPool>

UserDataService::UserDataService(QThreadPool* pool, UserConfigService* settings)
    : positions(new QMap<long long, long long>()), recentBooks(new QList<FileEntity*>()), pool(pool),
      settings(settings) {
    // A book the caches give up (deleted here or by another device, or the
    // user's shelf emptied) leaves the recent list before it is freed.
    FileUIService::registerItemList(recentBooks);
}

UserDataService::~UserDataService() {
    // Taken off the register before the delete, or the cache would keep a pointer to a freed list.
    FileUIService::unregisterItemList(recentBooks);
    delete positions;
    delete recentBooks;
}

bool UserDataService::isGuest() {
    return UserService::USER->userId == User::NoneLoginUserId;
}

void UserDataService::initUserData(QObject* receiver, const char* slot) {
    auto* job = new UserInitService(settings);
    QObject::connect(job, SIGNAL(initUserFinish()), receiver, slot);
    pool->start(job);
}

void UserDataService::loadRecentRead() {
    recentBooks->clear();
    // An empty setting splits into one empty text, whose toInt fails, so the list stays empty.
    // "12;x;99" with only book 12 on the shelf gives a list of one.
    const QStringList ids = settings->getRecentRead().split(QLatin1Char(';'));
    for (const QString& text : ids) {
        bool ok = false;
        const int id = text.toInt(&ok, 10);
        FileEntity* book = ok ? FileUIService::FileEBookMap->value(id) : nullptr;
        if (book) recentBooks->append(book);
    }
}

QList<FileEntity*>* UserDataService::getRecentBookList() {
    return recentBooks;
}

void UserDataService::saveUserRecentRead(FileEntity* book) {
    if (isGuest()) return;
    // Removing before prepending keeps a book in the list once: A, B, C becomes C, A, B when C is
    // opened.
    recentBooks->removeOne(book);
    recentBooks->prepend(book);
    pool->start(new BookSaveRecentReadService(UserService::USER, book->bookId, recentBooks, settings));
}

QMap<long long, long long>* UserDataService::getReadPositionMap() {
    return positions;
}

void UserDataService::saveReaderPosition(long long position, long long bookId) {
    if (isGuest()) return;
    positions->insert(bookId, position);
    pool->start(new BookReadPositionSaveService(position, bookId, UserService::USER->userToken));
}

long long UserDataService::getReaderPosition(long long bookId) const {
    return positions->value(bookId, 0);
}

bool UserDataService::isLogin() const {
    return !settings->getUserExitStatus() && !isGuest();
}

User* UserDataService::getUser() const {
    return UserService::USER;
}

void UserDataService::clear() {
    positions->clear();
    recentBooks->clear();
}
