#pragma once

#include <QStringList>

class FileEntity;
class QDialog;
class QObject;
class QSplitter;
class QWidget;

// What the main-window hub asks of the shelf: its widget, its two
// presentations, the redraws the sync chain and the left panel trigger, the
// open-window list and the item operations the reading and mind-map windows
// reach through the hub. The hub owns the shelf; tests give it a recording one.
class ShelfPanel {
public:
    virtual ~ShelfPanel() = default;

    // Builds the shelf's widget inside the splitter (its parent).
    virtual QWidget* initFileShelfWidget(QSplitter* splitter) = 0;
    virtual void updateTheme() = 0;
    virtual void clear() = 0;
    virtual void toUnLoginUI() = 0;
    virtual void toLoginUI() = 0;
    virtual void clearBookShelf(bool all) = 0;
    virtual void showGuestFiles() = 0;
    virtual void showUserFileShelf() = 0;
    virtual void showUserFileShelf(int categoryId) = 0;
    virtual void showUserRecentBookShelf() = 0;
    virtual void showDefaultCategoryBooks() = 0;
    virtual void clearFileSeachLineEditFocus() = 0;
    virtual void guestBooksToLoginUser() = 0;

    virtual bool existOpenedFile() const = 0;
    // The ids of the registered windows.
    virtual QList<long long> openedReaderIds() const = 0;
    virtual void saveCurrentOpenedReader(long long bookId, QDialog* dialog) = 0;
    virtual void removeCurrentOpenedReader(long long bookId) = 0;

    virtual void addFilesCommon(const QStringList& files) = 0;
    virtual void updateFile(FileEntity* book) = 0;
    virtual void updateFileAndShelf(FileEntity* book) = 0;
    virtual void addMindFile(FileEntity* mindMap) = 0;
    virtual void addMindFile(FileEntity* mindMap, const char* slot, QObject* receiver) = 0;
    virtual void uploadFile(FileEntity* book) = 0;
    // Sends what this device saved of its maps and the server lacks: adds the
    // maps kept here because their add failed, uploads the saves whose upload failed.
    virtual void sendUnsentMaps() = 0;
};
