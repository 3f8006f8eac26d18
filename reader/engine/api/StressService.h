#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <string>
#include <vector>

class ElementArea;
class Position;
class Stress;
class TextPage;
class TextStress;

// The marks of one open book, in memory and in the local tables. The store
// belongs to the thread that made it (the UI thread); marks that arrive on
// another thread reach it through mergeServerStresses, which posts the merge
// to that thread while the store still serves a shown page.
class StressService {
public:
    virtual ~StressService() = default;

    virtual int textStressMemorySize() = 0;
    virtual bool isExistStress(qint64 number) = 0;
    // The reader's text mark shown under the area (both ends included), or
    // null; bookmarks and the window's place mark are no text marks.
    virtual TextStress* findStress(ElementArea* area) = 0;
    // Lists on the page, and marks there, every mark that touches it.
    virtual void findStressToTextPage(TextPage* page) = 0;
    virtual void loadStress(const QString& bookId, const QString& userId) = 0;
    // The rows the note server has not confirmed; the store is not touched.
    virtual std::vector<std::unique_ptr<Stress>> loadStressNoneUpload(const QString& bookId, const QString& userId) = 0;
    virtual void deleteTextStressFromNoteList(TextStress* stress) = 0;
    virtual void addTextStressToNoteList(TextStress* stress) = 0;
    // Copies the record's fields into the held record of its start number.
    virtual void modifyStressFromMemory(Stress* stress) = 0;
    virtual TextStress* getTextStress(qint64 number) = 0;
    // Adopts the record, or frees it when a mark of its start number is
    // already held; returns the held entry either way (null for no record).
    virtual TextStress* addStressToMemory(std::unique_ptr<Stress> stress) = 0;
    // Drops the entry of the record's start number, wherever it is listed, and
    // returns the held record's stressId, or -1 when nothing was held. Frees
    // no record: the record passed in stays the caller's, and the one the
    // entry showed (often the same, taken from getTextStress) stays alive with
    // the store, so a job that saves the deletion afterwards still has it.
    virtual qint64 deleteStressFromMemory(Stress* stress) = 0;
    virtual bool deleteStressFromLocal(Stress* stress) = 0;
    virtual bool saveStressToLocal(Stress* stress) = 0;
    virtual bool updateStressToLocal(Stress* stress) = 0;
    // Underlines, wave lines and highlights, with or without a note.
    virtual std::vector<TextStress*>* getNotes() = 0;
    virtual std::vector<TextStress*>* getBookMarks() = 0;
    virtual void clearStress() = 0;
    // New records for the caller to adopt; the type stays -1.
    virtual std::unique_ptr<Stress> makeStress() = 0;
    virtual std::unique_ptr<Stress> makeStress(Position* start, Position* end) = 0;
    virtual std::unique_ptr<Stress> makeStress(const QString& content, Position* start, Position* end,
                                               const std::string& color) = 0;
    virtual QString loadStressCacheBycontent(const QString& content) = 0;
    virtual bool saveStressCache(const QString& content, const QString& translation) = 0;
    // left: the left page (the only one in single mode); else the right page.
    virtual bool isExistBookMark(bool left) = 0;
    virtual std::unique_ptr<Stress> addBookMark(bool left) = 0;
    // The bookmarks listed on that side; the caller deletes each through the store.
    virtual std::vector<TextStress*> deleteBookMark(bool left) = 0;
    // How a received mark meets the mark this device holds at its start (in
    // memory, or as an unsent deletion in the table). Received marks carry the
    // server's id and update time; a mark the server confirms takes both.
    enum class MergeRule {
        // Marks fetched as changed elsewhere: one newer than the held mark's
        // time replaces it; an older one leaves the local state, to be sent.
        Fetch,
        // The server's answer to a push, which echoes what it stored: a held
        // mark still equal to it is confirmed (upload 1); one changed since the
        // push was built stays unsent and goes with the next push.
        PushReply,
    };
    // Merges marks received from the note server; records of type -1 are
    // skipped. tableOnly: only the table is written, memory is left as it is.
    // Safe from any thread. One start keeps one mark: a received text mark
    // (highlight, underline, wave line, note, translation) takes the start
    // from a held bookmark, whatever their times, a received bookmark of
    // another id gives way to a held text mark, and the window's place mark
    // gives way to any received mark. A mark whose kind changes moves to the
    // list of its kind. A detached store (detachFromReading) merges into the
    // table alone, against its rows as they are then, not against its memory:
    // another window of the book may have changed them since.
    virtual void mergeServerStresses(std::vector<std::unique_ptr<Stress>> received, MergeRule rule,
                                     bool tableOnly) = 0;
    // How many held bookmarks gave way to a received text mark since the last
    // call, so the reader can be told; counts from zero again.
    virtual int takeBookmarksGivenWay() = 0;
    // Lets go of the reading facade and the shown page, for a store that is
    // handed over and outlives them: its marks leave the page's lists, and
    // from then on every operation works on memory and the tables alone (no
    // mark is shown on a page, makeStress() and addBookMark give null).
    virtual void detachFromReading() = 0;
};
