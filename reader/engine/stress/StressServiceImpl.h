#pragma once

#include "reader/engine/api/StressService.h"
#include "reader/engine/stress/StressCacheDBService.h"
#include "reader/engine/stress/StressDBService.h"
#include "reader/engine/stress/StressMergeMailbox.h"

#include <QObject>
#include <QRecursiveMutex>

#include <map>
#include <memory>
#include <string>
#include <vector>

class AbstractReadService;
class SDKParaInfo;
struct Book;

// The one store of marks of an open book. The map owns the entries and the
// records they show; records whose entry went stay with the store until it
// goes, since the window and its jobs may still hold them. Page preparation
// on the work pool reads the store while the UI thread changes it, so every
// operation holds the store's lock.
class StressServiceImpl : public StressService {
public:
    StressServiceImpl(Book* book, SDKParaInfo* user, AbstractReadService* service);
    ~StressServiceImpl() override;
    StressServiceImpl(const StressServiceImpl&) = delete;
    StressServiceImpl& operator=(const StressServiceImpl&) = delete;

    int textStressMemorySize() override;
    bool isExistStress(qint64 number) override;
    TextStress* findStress(ElementArea* area) override;
    void findStressToTextPage(TextPage* page) override;
    void loadStress(const QString& bookId, const QString& userId) override;
    std::vector<std::unique_ptr<Stress>> loadStressNoneUpload(const QString& bookId, const QString& userId) override;
    void deleteTextStressFromNoteList(TextStress* stress) override;
    void addTextStressToNoteList(TextStress* stress) override;
    void modifyStressFromMemory(Stress* stress) override;
    TextStress* getTextStress(qint64 number) override;
    TextStress* addStressToMemory(std::unique_ptr<Stress> stress) override;
    qint64 deleteStressFromMemory(Stress* stress) override;
    bool deleteStressFromLocal(Stress* stress) override;
    bool saveStressToLocal(Stress* stress) override;
    bool updateStressToLocal(Stress* stress) override;
    std::vector<TextStress*>* getNotes() override { return &notes; }
    std::vector<TextStress*>* getBookMarks() override { return &bookMarks; }
    void clearStress() override;
    std::unique_ptr<Stress> makeStress() override;
    std::unique_ptr<Stress> makeStress(Position* start, Position* end) override;
    std::unique_ptr<Stress> makeStress(const QString& content, Position* start, Position* end,
                                       const std::string& color) override;
    QString loadStressCacheBycontent(const QString& content) override;
    bool saveStressCache(const QString& content, const QString& translation) override;
    bool isExistBookMark(bool left) override;
    std::unique_ptr<Stress> addBookMark(bool left) override;
    std::vector<TextStress*> deleteBookMark(bool left) override;
    void mergeServerStresses(std::vector<std::unique_ptr<Stress>> received, MergeRule rule, bool tableOnly) override;
    int takeBookmarksGivenWay() override;
    void detachFromReading() override;

private:
    TextPage* side(bool left);
    void addTextStressToMemory(TextStress* entry, bool atFront);
    // Whether the mark is listed on the pages that show its text.
    static bool isShownOnPages(TextStress* entry);
    // The list that shows marks of the type, or null.
    std::vector<TextStress*>* listOf(int type);
    // Moves the entry to the list of its record's type, which was wasType.
    void refile(TextStress* entry, int wasType);
    // Gives the held record the note server's state; a held entry moves to
    // the list of its new kind.
    void replace(Stress* held, TextStress* entry, const Stress& confirmed);
    void merge(std::vector<std::unique_ptr<Stress>>& received, MergeRule rule, bool tableOnly);
    // What the received marks make of the held ones: memory's marks, else the
    // rows by start (the unsent deletions while a page is shown, every row of
    // the book once detached); the rows to write go to saved and removed.
    void decide(std::vector<std::unique_ptr<Stress>>& received, MergeRule rule, bool tableOnly,
                std::map<qint64, std::unique_ptr<Stress>>& rows, std::vector<Stress>& saved,
                std::vector<Stress>& removed);
    // Runs the merges posted from other threads; readingHeld: the caller
    // already holds the reading mutex.
    void drainMerges(bool readingHeld);

    struct PendingMerge {
        std::vector<std::unique_ptr<Stress>> received;
        MergeRule rule;
        bool tableOnly;
    };

    // Null once detached, like service: it belongs to the reading objects.
    Book* book;
    // Copied, so records made after the reading objects went still carry them.
    std::string bookId;
    QString userId;
    StressDBService stressTable;
    StressCacheDBService cacheTable;
    std::map<qint64, std::unique_ptr<TextStress>> stressMap;
    std::vector<TextStress*> notes;
    std::vector<TextStress*> bookMarks;
    std::vector<std::unique_ptr<Stress>> retired;
    AbstractReadService* service;
    QRecursiveMutex lock;
    std::vector<PendingMerge> pending;
    int bookmarksGivenWay = 0;
    // Lives on the thread that made the store; merges are posted to it.
    StressMergeMailbox owner{[this] { drainMerges(false); }};
};
