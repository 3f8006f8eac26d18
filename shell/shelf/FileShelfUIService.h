#pragma once

#include "hub/OpenedWindowRegistry.h"
#include "mindmap/model/FileOperationStatus.h"
#include "shell/shelf/ShelfFontFiles.h"
#include "shell/shelf/ShelfPanel.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

struct Book;
class AppService;
class ConfigCoreService;
class FileAddService;
class FileEntity;
class FileNameEidtService;
class LineEdit;
class MainWindowHandler;
class QDialog;
class QLabel;
class QMouseEvent;
class QScrollArea;
class QSplitter;
class QThreadPool;
class QTimer;
class QWidget;
class SeachUIService;
class ShelfGrid;
class ShelfTile;

// The main window's right-hand pane: a title bar (book store, add files, new
// mind map, search) over the grid of tiles of the current selection (the
// guest shelf, the recent reads, one category or search results), and what
// the tiles start: adding files, opening items, uploads and downloads, renames,
// deletions and copies. It also keeps the list of open reading and mind-map
// windows. The hub calls it; it reaches the main window only through the hub.
// UI thread only. It never owns the items it draws (the shelf caches and the
// hub's recent list do).
//
// The implementation is spread by topic: FileShelfUIService.cpp (panel,
// modes, search, resizing, the open-window list), FileShelfAdding.cpp,
// FileShelfOpening.cpp, FileShelfTransfers.cpp and FileShelfEdits.cpp.
class FileShelfUIService : public QObject, public OpenedWindowRegistry, public ShelfPanel {
    Q_OBJECT
public:
    FileShelfUIService(AppService* appService, MainWindowHandler* hub);
    ~FileShelfUIService() override;

    // Builds the pane as a child of the splitter and returns it.
    QWidget* initFileShelfWidget(QSplitter* splitter);
    void updateTheme();
    // A signed-in start: from now on a resize redraws the grid.
    void toLoginUI();
    void toUnLoginUI();
    // Empties the grid and the shelf caches (the items are freed).
    void clear();
    // Takes every tile off the grid; with deleteTiles the tiles go too.
    void clearBookShelf(bool deleteTiles);
    void clearFileSeachLineEditFocus();

    // Draw a mode. showUserFileShelf() redraws whatever is selected.
    void showGuestFiles();
    void showUserFileShelf();
    void showUserFileShelf(int categoryId);
    // Draws the list as the grid (the shelf does not own it).
    void makeBookShelf(QList<FileEntity*>* list);

    // Adding files (the add-file dialog, drops, new maps, the guest hand-over).
    void addFilesCommon(const QStringList& paths);
    void addBooks(const QStringList& paths);
    void addFile(const QList<QString>& paths, int categoryId);
    void addFile(QList<FileEntity*>* entities, int categoryId);
    void guestBooksToLoginUser();
    void addMindFile(FileEntity* mindMap);
    // With a slot and a receiver the import's addBookFinish goes there.
    void addMindFile(FileEntity* mindMap, const char* slot, QObject* receiver);
    // Adds the user's maps kept on this device (their add failed) to the
    // server, each then uploaded, and uploads the saved maps whose upload
    // failed; the next sync of the book list calls it.
    void sendUnsentMaps();

    // Transfers.
    void uploadFile(FileEntity* book);
    void downLoadBookService(FileEntity* book);
    void updateProgress(qint64 done, qint64 total, FileEntity* book);
    // The tile's status label from the item's transferStatus, when it has a tile.
    void updateBookUploadDownloadStatusByBook(FileEntity* book);

    // Item edits.
    void updateFile(FileEntity* book);
    void updateFileAndShelf(FileEntity* book);

    // Opening items (FileShelfOpening.cpp). runReader opens the item of a
    // clicked tile, the add tile included; openMind records the map as read
    // and opens it; newMind opens an empty new map under id -1.
    void runReader(FileEntity* item);
    void openMind(FileEntity* item);
    void startMind(FileEntity* item, FileOperationStatus status);
    // Raises the registered window of the id; false when there is none.
    bool raiseOpenedReader(qint64 bookId);

    // The open-window list, by book id.
    bool existOpenedFile() const;
    QList<long long> openedReaderIds() const;
    void saveCurrentOpenedReader(qint64 bookId, QDialog* dialog);
    // Forgets the id and deletes its dialog from the event loop.
    void removeCurrentOpenedReader(qint64 bookId);
    // Forgets the id only; the dialog stays.
    void forgetOpenedReader(long long bookId) override;
    QDialog* openedReader(qint64 bookId) const;
    // The items open windows keep, held in the shelf caches (FileUIService::hold).
    void holdItem(FileEntity* item) override;
    void releaseItem(FileEntity* item) override;
    bool isOnShelf(const FileEntity* item) const override;

    // For the tests and the benchmark: the grid, and the tile now showing an
    // item (null when it has none on screen).
    ShelfGrid* grid() const { return shelfGrid; }
    ShelfTile* tileOf(int bookId) const;
    QScrollArea* scrollArea() const { return scroll; }
    QLabel* resultLabel() const { return seachResultLabel; }
    LineEdit* searchField() const { return seachLineEdit; }
    FileNameEidtService* renamePopup() const { return fileNameEidt; }

public slots:
    void showDefaultCategoryBooks();
    void showUserRecentBookShelf();
    void cancelFileSeach();
    void runSeach();
    void runSeach(const QString& text);
    void openWeb();
    void showFileDialog();
    void newMind();

    void fileNameDoubleClick(long long bookId, QWidget* widget, QMouseEvent* event);

    void addBookFinish(QList<FileEntity*>* added, QObject* job, QString message);
    void addBookFail(QObject* job, QString message);
    void addGuestBookFinish(QList<FileEntity*>* added, QObject* job, QString message);
    void addMindFinish(QList<FileEntity*>* added, QObject* job, QString message);

    void bookConfigLoadFinish(Book* book, ConfigCoreService* config);

    void upLoad(FileEntity* book);
    void upLoadCheckFinish(bool enough, FileEntity* book);
    void upLoadCheckFail(QString message);
    void upLoadProgress(qint64 done, qint64 total, FileEntity* book);
    void uploadFileSuccess(FileEntity* book);
    void upLoadFail(FileEntity* book, QString message);
    void downLoad(FileEntity* book);
    void downLoadProgress(qint64 done, qint64 total, FileEntity* book);
    void downLoadSuccess(FileEntity* book);
    void downLoadFail(FileEntity* book, QString message, QString relativePath);
    // The cloud copy of a map this device holds an earlier copy of cannot be read: that copy opens.
    void downLoadUnreadable(FileEntity* map, QString message);

    void modifyFileName();
    void modifyBookCategory();
    void copyFile(FileEntity* book);
    void deleteLocalBook(FileEntity* book);
    void deleteLocalBookFinish(FileEntity* book);
    void deleteLocalBookFail(FileEntity* book, QString message);
    void deleteBook(FileEntity* book);
    void deleteBookFinish(FileEntity* book);
    void deleteBookFail(FileEntity* book, QString message);
    void updateFileFinish();
    void updateFileFail(QString message);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    // A tile's cover was clicked.
    void tileClicked(FileEntity* item);
    // The coalesced redraw after the pane was resized.
    void resizeShelf();

private:
    // The item lists handed to running import jobs, freed when they report.
    struct ImportInput {
        QList<FileEntity*>* items = nullptr;
        // The shelf made the items (not the caches, the editor or the guest shelf).
        bool ownsItems = false;
        // The job runs under the hub's loading animation.
        bool loading = false;
    };

    QWidget* makeContentAreaTitle();
    bool isGuest() const;
    void makeUserBookShelf(int categoryId);
    void hideRenamePopup();
    // The item of a transfer or edit, by id, from the signed-in shelf.
    static FileEntity* userItem(int bookId);
    void connectTile(ShelfTile* tile);
    void bookShelfResize(const QSize& size);
    FileAddService* makeImport(int categoryId, QList<FileEntity*>* entities, bool registerOnly);
    void importBooks(QList<FileEntity*>* entities, int categoryId, const ImportInput& input);
    // Sends the item's new name; with underLoading the loading indicator
    // shows until the server answers.
    void renameOnServer(FileEntity* book, bool underLoading);
    // Starts an import job on the pool; its item list is freed when it reports.
    void startImport(FileAddService* job, const ImportInput& input);
    // Frees the job's item list; true when the job ran under the loading animation.
    bool releaseImport(QObject* job);
    void setTransferStatus(FileEntity* book, int status);
    // A new map whose add failed goes on this device's shelf under a kept id
    // (row and caches); returns the shelf's item of it.
    FileEntity* keepMapOnThisDevice(const FileEntity* map);
    static QString keptMapMessage(const QString& reason);
    // A map whose latest save here has not gone up, with no transfer under way.
    static bool hasUnsentSave(const FileEntity* item);
    // The open map windows whose item took another id are listed under it.
    void relistOpenedMaps();
    void addKeptMap(FileEntity* kept);
    // The kept item takes the id the server gave its map, in place of the
    // server's own new item, and goes up.
    void takeServerRecord(FileEntity* kept, FileEntity* server);
    // The upload pipeline; a map's uploadedHash becomes its base once it is up.
    void startUpload(FileEntity* book, const QString& uploadedHash);
    // The map's cloud copy changed on another device since this device's file
    // started from it: the cloud's version stays the map's, this device's
    // becomes a new map (its open window goes on with it), and the user is told.
    void keepBothVersions(FileEntity* map);
    // Holds the item of a transfer or edit until one of its job's ending
    // signals has reached the shelf: connected after the shelf's own slots,
    // the release comes last. Meanwhile a sync or a delete may take the item
    // off the shelf, but it is not freed under the job.
    template <typename Job, typename... Ends>
    void holdUntil(FileEntity* item, Job* job, Ends... ends) {
        holdItem(item);
        (connect(job, ends, this, [this, item] { releaseItem(item); }), ...);
    }
    // Asks "真的删除吗 ?" through the installed presenter; true for yes. When
    // the book goes altogether and holds the user's marks, the question says
    // they go with it: the same file added again is a new book without them.
    static bool confirmDelete(const FileEntity* book, bool altogether);

    QThreadPool* pool;
    AppService* appService;
    MainWindowHandler* hub;
    QString fontName;
    // The user's own fonts for the reading windows, which close before the shelf goes.
    ShelfFontFiles fontFiles;
    bool isLoginUI = false;
    SeachUIService* seachUIService = nullptr;
    LineEdit* seachLineEdit = nullptr;
    QLabel* seachResultLabel = nullptr;
    QWidget* contentTitle = nullptr;
    QWidget* panel = nullptr;
    QScrollArea* scroll = nullptr;
    ShelfGrid* shelfGrid = nullptr;
    FileNameEidtService* fileNameEidt = nullptr;
    QTimer* resizeTimer = nullptr;
    // The item lists handed to running import jobs, by job.
    QHash<QObject*, ImportInput> importInputs;
    // Book id to the dialog of its open reading or mind-map window.
    QMap<qint64, QDialog*> openedReaderMap;
    // Books whose reading settings are loading: a second click waits for them.
    QSet<qint64> pendingOpens;
    // Kept maps whose add is under way.
    QSet<FileEntity*> addingKept;
    // Cloud-only items a click asked to open: they open when their download ends.
    QSet<qint64> openAfterDownload;
};
