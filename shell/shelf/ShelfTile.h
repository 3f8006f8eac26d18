#pragma once

#include "app/foundation/record/FileEntity.h"
#include "shell/shelf/ShelfTileButton.h"
#include "shell/shelf/ShelfTileName.h"

#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

class BookWholeWidget;
class Button;
class QLabel;
class QMenu;
class QMouseEvent;
class QProgressBar;
class ShelfCoverCache;

// One tile of the shelf grid: the item's cover (drawn by the tile itself on
// its shadow, under a see-through button: a click opens the item, a right
// click shows its menu, a drag carries it to a category), a
// status row on the cover for cloud transfers, and the name underneath. A
// tile is bound to one item at a time and bound again to another when the
// grid scrolls, so a screen of tiles is made once; its menu is built when
// opened. The add tile (id -10) shows its picture only and has no menu.
class ShelfTile : public QWidget {
    Q_OBJECT
public:
    ShelfTile(const QString& fontFamily, ShelfCoverCache* covers, QWidget* parent = nullptr);

    // Shows the item (not owned; null leaves the tile empty), normalising its
    // transferStatus for the status row as a fresh tile does.
    void bind(FileEntity* item);
    FileEntity* item() const { return entity; }
    // Picks up the item's cover when it has just been read.
    void refreshCover(const QString& coverPath);
    // The status label from the item's transferStatus.
    void showStatus();
    // Hides the progress bar and shows the retry button of a failed transfer.
    void showTransferFailed();

    BookWholeWidget* cover() const { return coverLabel; }
    ShelfTileButton* button() const { return tileButton; }
    ShelfTileName* nameLabel() const { return name; }
    // The transfer row's parts, each made hidden at its first use: a tile
    // shows one of them or none, and the window's first show polishes every
    // part made, shown or not.
    QProgressBar* progressBar();
    QLabel* statusLabel();
    Button* downLoadButton();
    Button* upLoadButton();
    // The resource picture or stored cover path the cover shows, and its pixels.
    QString shownPicture() const { return picturePath; }
    QPixmap shownPixmap() const { return picture; }
    // The soft shadow the cover stands on: the cover's size and the blur on each side.
    static const QPixmap& coverShadow();

    // Fills the menu for the bound item; false (no menu) for the add tile.
    bool prepareMenu();
    QMenu* menu() const;

signals:
    void clicked(FileEntity* item);
    void nameDoubleClicked(long long bookId, QWidget* widget, QMouseEvent* event);
    void upLoadClicked(FileEntity* item);
    void downLoadClicked(FileEntity* item);
    void renameHintWanted();
    void categoryHintWanted();
    void copyWanted(FileEntity* item);
    void deleteWanted(FileEntity* item);
    void deleteLocalWanted(FileEntity* item);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    // The place of a transfer-row widget, counted from the cover's foot.
    static QRect rowSlot(int fromBottom);
    void setPicture();
    void setName();
    void setTransferRow();
    // Makes a transfer-row part, hidden, in its look and place.
    template <typename Part>
    void makeRowPart(Part*& part, const QString& sheet);
    // A transfer-row button: its text in the font on the colour, its click
    // reported for the bound item.
    Button* rowButton(Button*& button, const QString& text, const char* colour, const QFont& font,
                      void (ShelfTile::*clicked)(FileEntity*));
    QFont font(int pixelSize) const;

    QString family;
    ShelfCoverCache* covers;
    QPointer<FileEntity> entity;
    QString picturePath;
    QPixmap picture;
    BookWholeWidget* coverLabel = nullptr;
    ShelfTileButton* tileButton = nullptr;
    ShelfTileName* name = nullptr;
    QProgressBar* progress = nullptr;
    QLabel* status = nullptr;
    Button* downLoad = nullptr;
    Button* upLoad = nullptr;
};
