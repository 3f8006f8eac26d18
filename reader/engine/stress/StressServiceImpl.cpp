#include "reader/engine/stress/StressServiceImpl.h"

#include "core/foundation/model/Book.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/stress/BookMarkService.h"
#include "reader/engine/stress/StressQueryParameter.h"
#include "reader/engine/stress/TextSelection.h"
#include "reader/engine/stress/TextStress.h"

#include <QMutexLocker>
#include <QThread>

#include <algorithm>
#include <set>
#include <utility>

namespace {

bool isNote(int type)
{
    return type == StressUnderline || type == StressHighlight || type == StressHighlightNote || type == StressWaveLine;
}

bool isBookmark(const Stress& stress) { return stress.stressType == StressBookmark; }

// The note server's name for both: then they are one mark, whatever its kind.
bool sameId(const Stress& a, const Stress& b) { return a.stressId != -1 && a.stressId == b.stressId; }

// Equal in everything a reader changes; id, sync state and time aside.
bool sameMark(const Stress& a, const Stress& b)
{
    return a.stressType == b.stressType && a.dataType == b.dataType && a.content == b.content &&
           a.commentcontent == b.commentcontent && a.color == b.color && a.background == b.background &&
           a.textEnd->getCurrentNumber() == b.textEnd->getCurrentNumber() && a.deleted == b.deleted;
}

// Removes the first occurrence; false when there is none.
template <typename T>
bool eraseFirst(std::vector<T*>& list, const void* entry)
{
    const auto found = std::find(list.begin(), list.end(), entry);
    if (found == list.end()) {
        return false;
    }
    list.erase(found);
    return true;
}

}  // namespace

StressServiceImpl::StressServiceImpl(Book* book, SDKParaInfo* user, AbstractReadService* service)
    : book(book), bookId(book->bookId), userId(user->getUserId()), service(service)
{
    stressTable.init();
    cacheTable.init();
}

int StressServiceImpl::textStressMemorySize()
{
    QMutexLocker locker(&lock);
    return static_cast<int>(stressMap.size());
}

bool StressServiceImpl::isExistStress(qint64 number) { return getTextStress(number) != nullptr; }

TextStress* StressServiceImpl::getTextStress(qint64 number)
{
    QMutexLocker locker(&lock);
    const auto found = stressMap.find(number);
    return found == stressMap.end() ? nullptr : found->second.get();
}

TextPage* StressServiceImpl::side(bool left)
{
    Page* page = service == nullptr ? nullptr : service->getPage();
    if (page == nullptr) {
        return nullptr;
    }
    return left ? page->leftPage.get() : page->rightPage.get();
}

TextStress* StressServiceImpl::findStress(ElementArea* area)
{
    if (area == nullptr) {
        return nullptr;
    }
    QMutexLocker locker(&lock);
    const qint64 n = area->position.getCurrentNumber();
    for (bool left : {true, false}) {
        TextPage* page = side(left);
        if (page == nullptr) {
            continue;
        }
        for (AbstractTextStressBase* listed : page->stresses) {
            // The selection is drawn from the same list and is no mark; a
            // bookmark marks the page, not its first line's text, and the
            // window's place mark is its own: no menu acts on either.
            auto* stress = dynamic_cast<TextStress*>(listed);
            if (stress == nullptr || stress->getStress()->stressType == StressBookmark ||
                stress->getStress()->stressType == StressPositionMark) {
                continue;
            }
            if (stress->getStartPosition()->getCurrentNumber() <= n &&
                n <= stress->getEndPosition()->getCurrentNumber()) {
                return stress;
            }
        }
    }
    return nullptr;
}

void StressServiceImpl::findStressToTextPage(TextPage* page)
{
    QMutexLocker locker(&lock);
    for (auto& entry : stressMap) {
        TextStress* stress = entry.second.get();
        if (isShownOnPages(stress) && stress->intersects(&page->start->position, &page->end->position)) {
            page->stresses.push_back(stress);
        }
    }
}

void StressServiceImpl::loadStress(const QString& bookId, const QString& userId)
{
    const std::string user8 = userId.toStdString();
    const std::string book8 = bookId.toStdString();
    StressQueryParameter parameter(&user8, &book8);
    QList<Stress*> rows;
    stressTable.loadStresses(&parameter, &rows);
    QMutexLocker locker(&lock);
    for (Stress* row : rows) {
        std::unique_ptr<Stress> record(row);
        if (record->stressType != StressNone) {
            addStressToMemory(std::move(record));
        }
    }
}

std::vector<std::unique_ptr<Stress>> StressServiceImpl::loadStressNoneUpload(const QString& bookId,
                                                                             const QString& userId)
{
    QList<Stress*> rows;
    stressTable.loadStressesNoneUpload(bookId, userId, &rows);
    std::vector<std::unique_ptr<Stress>> records;
    for (Stress* row : rows) {
        records.emplace_back(row);
    }
    return records;
}

void StressServiceImpl::deleteTextStressFromNoteList(TextStress* stress)
{
    QMutexLocker locker(&lock);
    eraseFirst(notes, stress);
}

void StressServiceImpl::addTextStressToNoteList(TextStress* stress)
{
    QMutexLocker locker(&lock);
    notes.insert(notes.begin(), stress);
}

void StressServiceImpl::modifyStressFromMemory(Stress* stress)
{
    if (stress->stressId == -1) {
        return;
    }
    QMutexLocker locker(&lock);
    TextStress* entry = getTextStress(stress->getNumber());
    // Copied, not swapped: the note dialog and the save jobs may hold the
    // record the entry shows.
    if (entry != nullptr && entry->getStress() != stress) {
        *entry->getStress() = *stress;
    }
}

TextStress* StressServiceImpl::addStressToMemory(std::unique_ptr<Stress> stress)
{
    if (!stress) {
        return nullptr;
    }
    QMutexLocker locker(&lock);
    // A record whose entry was deleted comes back: it is the store's again.
    const auto was = std::find(retired.begin(), retired.end(), stress);
    if (was != retired.end()) {
        was->release();
        retired.erase(was);
    }
    const qint64 n = stress->getNumber();
    const auto found = stressMap.find(n);
    if (found != stressMap.end()) {
        if (found->second->getStress() == stress.get()) {
            stress.release();  // already the store's
        }
        return found->second.get();
    }
    auto entry = std::make_unique<TextStress>(stress.release());
    TextStress* added = entry.get();
    stressMap.emplace(n, std::move(entry));
    addTextStressToMemory(added, true);
    return added;
}

bool StressServiceImpl::isShownOnPages(TextStress* entry)
{
    // The window's own mark of the reader's place is no mark of the reader's:
    // it is neither drawn nor found under the pointer.
    return entry->getStress()->stressType != StressPositionMark;
}

void StressServiceImpl::addTextStressToMemory(TextStress* entry, bool atFront)
{
    const qint64 s = entry->getStartPosition()->getCurrentNumber();
    const qint64 e = entry->getEndPosition()->getCurrentNumber();
    TextPage* left = side(true);
    TextPage* right = side(false);
    if (left != nullptr && right != nullptr && isShownOnPages(entry)) {
        const qint64 l = left->end->position.getCurrentNumber();
        if (s < l && l < e) {
            left->stresses.push_back(entry);
            right->stresses.push_back(entry);
        } else if (e < l) {
            left->stresses.push_back(entry);
        } else {
            right->stresses.push_back(entry);
        }
    }
    if (std::vector<TextStress*>* list = listOf(entry->getStress()->stressType)) {
        list->insert(atFront ? list->begin() : list->end(), entry);
    }
}

std::vector<TextStress*>* StressServiceImpl::listOf(int type)
{
    return isNote(type) ? &notes : type == StressBookmark ? &bookMarks : nullptr;
}

void StressServiceImpl::refile(TextStress* entry, int wasType)
{
    std::vector<TextStress*>* was = listOf(wasType);
    std::vector<TextStress*>* now = listOf(entry->getStress()->stressType);
    if (was == now) {
        return;
    }
    if (was != nullptr) {
        eraseFirst(*was, entry);
    }
    if (now != nullptr) {
        now->insert(now->begin(), entry);
    }
}

int StressServiceImpl::takeBookmarksGivenWay()
{
    QMutexLocker locker(&lock);
    return std::exchange(bookmarksGivenWay, 0);
}

qint64 StressServiceImpl::deleteStressFromMemory(Stress* stress)
{
    QMutexLocker locker(&lock);
    const auto found = stressMap.find(stress->getNumber());
    if (found == stressMap.end()) {
        return -1;
    }
    std::unique_ptr<TextStress> entry = std::move(found->second);
    stressMap.erase(found);
    // Whichever list holds it: the type may have changed since it was added.
    if (!eraseFirst(notes, entry.get())) {
        eraseFirst(bookMarks, entry.get());
    }
    for (bool left : {true, false}) {
        if (TextPage* page = side(left)) {
            eraseFirst(page->stresses, entry.get());
        }
    }
    retired.emplace_back(entry->getStress());
    return entry->getStress()->stressId;
}

bool StressServiceImpl::deleteStressFromLocal(Stress* stress) { return stressTable.deleteStress(stress); }

bool StressServiceImpl::saveStressToLocal(Stress* stress) { return stressTable.saveOrUpdateStress(stress); }

bool StressServiceImpl::updateStressToLocal(Stress* stress) { return stressTable.updateStress(stress); }

// The records go with retired, after the entries that show them.
StressServiceImpl::~StressServiceImpl() { clearStress(); }

void StressServiceImpl::clearStress()
{
    // The records are the store's; the window may still hold some of them.
    QMutexLocker locker(&lock);
    for (auto& entry : stressMap) {
        retired.emplace_back(entry.second->getStress());
    }
    stressMap.clear();
    notes.clear();
    bookMarks.clear();
}

std::unique_ptr<Stress> StressServiceImpl::makeStress()
{
    QMutexLocker locker(&lock);
    if (service == nullptr) {
        return nullptr;
    }
    TextSelection* selection = service->getSelection();
    return makeStress(service->getSelectedText(), selection->getStartPosition(), selection->getEndPosition(),
                      selection->getStress()->color);
}

std::unique_ptr<Stress> StressServiceImpl::makeStress(Position* start, Position* end)
{
    return makeStress(QString(), start, end, std::string());
}

std::unique_ptr<Stress> StressServiceImpl::makeStress(const QString& content, Position* start, Position* end,
                                                      const std::string& color)
{
    auto stress = std::make_unique<Stress>();
    stress->userId = userId.toStdString();
    stress->bookId = bookId;
    stress->textStart->setPosition(start);
    stress->textEnd->setPosition(end);
    stress->content = content.toStdString();
    stress->color = color;
    return stress;
}

QString StressServiceImpl::loadStressCacheBycontent(const QString& content)
{
    QList<StressCache> rows;
    cacheTable.loadStressCacheBycontent(content, &rows);
    return rows.isEmpty() ? QString("") : QString::fromStdString(rows.first().commentcontent);
}

bool StressServiceImpl::saveStressCache(const QString& content, const QString& translation)
{
    StressCache cache;
    cache.content = content.toStdString();
    cache.commentcontent = translation.toStdString();
    cache.upload = 0;
    return cacheTable.saveStressCache(cache);
}

bool StressServiceImpl::isExistBookMark(bool left)
{
    return !deleteBookMark(left).empty();
}

std::unique_ptr<Stress> StressServiceImpl::addBookMark(bool left)
{
    QMutexLocker locker(&lock);
    TextPage* page = side(left);
    if (page == nullptr) {
        return nullptr;
    }
    BookMarkService bookmarks(book, service->getConfigCoreService(), service);
    if (bookmarks.getCurrentBookMarkStart(page) == -1) {
        return nullptr;
    }
    return bookmarks.makeBookMarkStress();
}

std::vector<TextStress*> StressServiceImpl::deleteBookMark(bool left)
{
    std::vector<TextStress*> listed;
    QMutexLocker locker(&lock);
    TextPage* page = side(left);
    if (page == nullptr) {
        return listed;
    }
    for (AbstractTextStressBase* stress : page->stresses) {
        auto* mark = dynamic_cast<TextStress*>(stress);
        if (mark != nullptr && mark->getStress()->stressType == StressBookmark) {
            listed.push_back(mark);
        }
    }
    return listed;
}

void StressServiceImpl::mergeServerStresses(std::vector<std::unique_ptr<Stress>> received, MergeRule rule,
                                            bool tableOnly)
{
    QMutexLocker locker(&lock);
    if (service == nullptr) {
        // A detached store shows no page: its lock alone guards its memory.
        merge(received, rule, tableOnly);
        return;
    }
    pending.push_back({std::move(received), rule, tableOnly});
    if (QThread::currentThread() == owner.thread()) {
        locker.unlock();
        drainMerges(false);
        return;
    }
    // Dropped unrun, marks and all, when the store goes first.
    QMetaObject::invokeMethod(&owner, "run", Qt::QueuedConnection);
}

void StressServiceImpl::drainMerges(bool readingHeld)
{
    // The shown page's marks change: not while a page is prepared or painted.
    QMutexLocker reading(readingHeld || service == nullptr ? nullptr : service->getReadingMutex());
    std::vector<PendingMerge> taken;
    {
        QMutexLocker locker(&lock);
        taken.swap(pending);
    }
    for (PendingMerge& merging : taken) {
        merge(merging.received, merging.rule, merging.tableOnly);
    }
}

void StressServiceImpl::merge(std::vector<std::unique_ptr<Stress>>& received, MergeRule rule, bool tableOnly)
{
    const QString book = QString::fromStdString(bookId);
    if (service == nullptr) {
        // Detached, this store's memory is the book as its window left it;
        // the book may have been opened again since and its rows changed
        // there. The answer meets the rows as they are now, and they are
        // written before any other write comes.
        stressTable.rewriteBatch(book, userId, [&](std::vector<std::unique_ptr<Stress>>& rows,
                                                   std::vector<Stress>& saved, std::vector<Stress>& removed) {
            std::map<qint64, std::unique_ptr<Stress>> held;
            for (std::unique_ptr<Stress>& row : rows) {
                const qint64 n = row->getNumber();
                held[n] = std::move(row);
            }
            decide(received, rule, true, held, saved, removed);
        });
        return;
    }
    // A mark deleted here and not yet sent lives in the table alone; it must
    // not come back from an older copy on the server.
    std::map<qint64, std::unique_ptr<Stress>> unsentDeletions;
    for (std::unique_ptr<Stress>& row : loadStressNoneUpload(book, userId)) {
        if (row->deleted == 1) {
            const qint64 n = row->getNumber();
            unsentDeletions[n] = std::move(row);
        }
    }
    // Memory changes at once; the rows go in one transaction at the end.
    std::vector<Stress> saved;
    std::vector<Stress> removed;
    {
        QMutexLocker locker(&lock);
        decide(received, rule, tableOnly, unsentDeletions, saved, removed);
    }
    stressTable.writeBatch(saved, removed);
}

void StressServiceImpl::decide(std::vector<std::unique_ptr<Stress>>& received, MergeRule rule, bool tableOnly,
                               std::map<qint64, std::unique_ptr<Stress>>& rows, std::vector<Stress>& saved,
                               std::vector<Stress>& removed)
{
    const bool told = !tableOnly && service != nullptr;
    for (std::unique_ptr<Stress>& record : received) {
        if (record->stressType == StressNone) {
            continue;
        }
        const qint64 n = record->getNumber();
        // A detached store's memory is not the book's: its rows are.
        TextStress* entry = service != nullptr ? getTextStress(n) : nullptr;
        if (entry != nullptr && entry->getStress()->stressType == StressPositionMark) {
            // The window's own place after a re-layout is no mark of the
            // reader's: the received mark takes its start.
            if (!tableOnly) {
                deleteStressFromMemory(entry->getStress());
            }
            entry = nullptr;
        }
        Stress* held = entry != nullptr ? entry->getStress() : nullptr;
        if (held == nullptr) {
            const auto row = rows.find(n);
            held = row == rows.end() ? nullptr : row->second.get();
        }
        // A mark in memory, or a row that is no unsent deletion.
        const bool live = entry != nullptr || (held != nullptr && held->deleted == 0);
        if (live && isBookmark(*held) && !isBookmark(*record) && record->deleted == 0) {
            // A reader's text mark takes its start from a bookmark, whichever
            // is newer: the table and the note server keep one mark a start,
            // and the bookmark holds no words of the reader's. Without a
            // window to tell the reader (a closing push) the bookmark stays
            // for the next open, whose fetch brings the mark again.
            if (told) {
                replace(held, entry, *record);
                saved.push_back(*held);
                ++bookmarksGivenWay;
            }
            continue;
        }
        // Another mark at this start: a bookmark gives way to the held text
        // mark, and another mark's deletion is not this one's. Only where the
        // held mark is an unsent deletion does the other mark come in.
        const bool another = held != nullptr && isBookmark(*held) != isBookmark(*record) && !sameId(*held, *record);
        if (another && (live || record->deleted == 1)) {
            continue;
        }
        const bool same = held != nullptr && sameMark(*held, *record);
        const bool theirs = held == nullptr || another || same ||
                            (rule == MergeRule::Fetch && record->times > held->times);
        if (!theirs) {
            // Changed here since: it keeps its state and goes with the next
            // push, under the id the server knows it by.
            held->stressId = record->stressId;
            saved.push_back(*held);
            continue;
        }
        if (record->deleted == 1) {
            if (!tableOnly && entry != nullptr) {
                deleteStressFromMemory(record.get());
            }
            removed.push_back(*record);
        } else if (live) {
            replace(held, entry, *record);
            saved.push_back(*held);
        } else {
            record->upload = 1;
            saved.push_back(*record);
            if (!tableOnly) {
                addStressToMemory(std::move(record));
            }
        }
    }
}

void StressServiceImpl::replace(Stress* held, TextStress* entry, const Stress& confirmed)
{
    // In place: the window and the jobs may hold the record.
    const int wasType = held->stressType;
    *held = confirmed;
    held->upload = 1;
    if (entry != nullptr) {
        refile(entry, wasType);
    }
}

void StressServiceImpl::detachFromReading()
{
    // Merges posted while the page was shown run first, against that page
    // (the caller holds the reading mutex).
    drainMerges(true);
    QMutexLocker locker(&lock);
    std::set<const AbstractTextStressBase*> own;
    for (const auto& entry : stressMap) {
        own.insert(entry.second.get());
    }
    // Only the store's entries leave: search hits belong to the page.
    for (bool left : {true, false}) {
        if (TextPage* page = side(left)) {
            auto& listed = page->stresses;
            listed.erase(std::remove_if(listed.begin(), listed.end(),
                                        [&own](AbstractTextStressBase* s) { return own.count(s) != 0; }),
                         listed.end());
        }
    }
    service = nullptr;
    book = nullptr;
}
