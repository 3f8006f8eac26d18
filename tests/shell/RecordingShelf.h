/*
 * Stands in for the shelf when the hub is under test: operations leave entries in the shared log
 * instead of drawing tiles or opening windows. It keeps two pieces of state, the registered reader
 * dialogs and the last list of added files, so a case can check what the hub handed over or preset
 * what the hub will find.
 */
#pragma once

#include "shell/shelf/ShelfPanel.h"
#include "tests/shell/PanelCallLog.h"

#include <QDialog>
#include <QMap>
#include <QSplitter>
#include <QStringList>
#include <QWidget>

// A shelf that records each call as "shelf.<operation>" (with its argument
// where it has one) into a log shared with the other recording panels.
class RecordingShelf : public ShelfPanel {
public:
    explicit RecordingShelf(QStringList* log) : log(log) {}

    // Keyed by book id, so keys() lists the ids in ascending order. The dialogs are not owned
    // here, and saving an id again replaces its dialog.
    QMap<long long, QDialog*> opened;
    QStringList added;

    QWidget* initFileShelfWidget(QSplitter* splitter) override { return add("initFileShelfWidget"), new QWidget(splitter); }
    void updateTheme() override { add("updateTheme"); }
    void clear() override { add("clear"); }
    void toUnLoginUI() override { add("toUnLoginUI"); }
    void toLoginUI() override { add("toLoginUI"); }
    void clearBookShelf(bool all) override { add("clearBookShelf", all); }
    void showGuestFiles() override { add("showGuestFiles"); }
    void showUserFileShelf() override { add("showUserFileShelf"); }
    // The overloads differ in the log by the argument: "shelf.showUserFileShelf(7)" here, without
    // brackets above.
    void showUserFileShelf(int categoryId) override { add("showUserFileShelf", categoryId); }
    void showUserRecentBookShelf() override { add("showUserRecentBookShelf"); }
    void showDefaultCategoryBooks() override { add("showDefaultCategoryBooks"); }
    void clearFileSeachLineEditFocus() override { add("clearFileSeachLineEditFocus"); }
    void guestBooksToLoginUser() override { add("guestBooksToLoginUser"); }
    bool existOpenedFile() const override { return add("existOpenedFile"), !opened.isEmpty(); }
    // Answers without a log entry, unlike existOpenedFile().
    QList<long long> openedReaderIds() const override { return opened.keys(); }
    void saveCurrentOpenedReader(long long bookId, QDialog* dialog) override {
        add("saveCurrentOpenedReader", bookId);
        opened.insert(bookId, dialog);
    }
    void removeCurrentOpenedReader(long long bookId) override {
        add("removeCurrentOpenedReader", bookId);
        opened.remove(bookId);
    }
    void addFilesCommon(const QStringList& files) override {
        // Two files give one entry, "shelf.addFilesCommon(a.epub|b.epub)"; the unjoined list stays
        // in added until the next call.
        add("addFilesCommon", files.join(QLatin1Char('|')));
        added = files;
    }
    void updateFile(FileEntity*) override { add("updateFile"); }
    void updateFileAndShelf(FileEntity*) override { add("updateFileAndShelf"); }
    void addMindFile(FileEntity*) override { add("addMindFile"); }
    // The slot's text is logged, but the receiver is not called.
    void addMindFile(FileEntity*, const char* slot, QObject*) override { add("addMindFile", QString::fromLatin1(slot)); }
    void uploadFile(FileEntity*) override { add("uploadFile"); }
    void sendUnsentMaps() override {}

private:
    void add(const char* name, const QVariant& argument = {}) const { logPanelCall(log, "shelf", name, argument); }

    QStringList* log;
};
