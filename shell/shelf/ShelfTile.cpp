#include "shell/shelf/ShelfTile.h"

#include "app/foundation/record/FileEntity.h"
#include "app/foundation/record/User.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/StyleSheet.h"
#include "library/cache/FileType.h"
#include "library/cache/FileUIService.h"
#include "shell/shelf/BookWholeWidget.h"
#include "shell/shelf/ShelfCoverCache.h"

#include <QAction>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>

#include <algorithm>
#include <utility>

namespace {
const QSize CoverSize(150, 200);
const QString Radius = QStringLiteral("10");
constexpr int ShadowBlur = 10;
constexpr int RowWidth = 110;
constexpr int RowHeight = 20;

const char* const MenuStyle =
    " QMenu { background-color: white; border: 1px solid white; }  QMenu::item { background-color: transparent; "
    "color: black; padding:8px 8px; margin:0px 8px; } QMenu::item:selected { background-color: #2EBE60; }";

QString typePicture(const FileEntity& item) {
    if (item.bookId == FileUIService::PlaceholderBookId) return QStringLiteral(":/apppic/apppic/addBookThumbnail.png");
    switch (static_cast<FileType>(item.bookType)) {
    case FileType::MindMap: return QStringLiteral(":/apppic/apppic/mind.png");
    case FileType::Font: return QStringLiteral(":/apppic/apppic/typefaceThumbnail.png");
    case FileType::Txt: return QStringLiteral(":/apppic/apppic/txtThumbnail.png");
    case FileType::Epub: return QStringLiteral(":/apppic/apppic/epubThumbnail.png");
    default: return QStringLiteral(":/apppic/apppic/defaultBookFace.png");
    }
}

// Mind maps and fonts always show their type picture; books their cover when one loads.
bool mayHaveCover(const FileEntity& item) {
    const auto type = static_cast<FileType>(item.bookType);
    return item.bookId != FileUIService::PlaceholderBookId && type != FileType::MindMap && type != FileType::Font
           && !item.coverPath.isEmpty();
}
}  // namespace

ShelfTile::ShelfTile(const QString& fontFamily, ShelfCoverCache* covers, QWidget* parent)
    : QWidget(parent), family(fontFamily), covers(covers) {
    build();
}

// Drawn once: a picture effect per tile would blur again at every paint. The
// rings are concentric rounded rectangles whose corners reach ShadowBlur in:
// only the four corners and one pixel between them are drawn, and the edges
// and the middle are copied out of that square.
const QPixmap& ShelfTile::coverShadow() {
    static const QPixmap shadow = [] {
        constexpr int Corner = ShadowBlur;
        QImage patch(2 * Corner + 1, 2 * Corner + 1, QImage::Format_ARGB32_Premultiplied);
        patch.fill(Qt::transparent);
        {
            QPainter painter(&patch);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            for (int ring = 0; ring < ShadowBlur; ++ring) {
                QColor grey(Qt::gray);
                grey.setAlpha(6 + ring * 4);
                painter.setBrush(grey);
                painter.drawRoundedRect(QRectF(ring, ring, patch.width() - 2 * ring, patch.height() - 2 * ring),
                                        ShadowBlur - ring, ShadowBlur - ring);
            }
        }
        const QSize size = CoverSize + QSize(2 * ShadowBlur, 2 * ShadowBlur);
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        const int stretchX = size.width() - 2 * Corner;
        const int stretchY = size.height() - 2 * Corner;
        for (int y = 0; y < size.height(); ++y) {
            const int from = y < Corner ? y : y < Corner + stretchY ? Corner : y - stretchY + 1;
            const auto* source = reinterpret_cast<const QRgb*>(patch.constScanLine(from));
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            std::copy(source, source + Corner, line);
            std::fill(line + Corner, line + Corner + stretchX, source[Corner]);
            std::copy(source + Corner + 1, source + patch.width(), line + Corner + stretchX);
        }
        return QPixmap::fromImage(std::move(image));
    }();
    return shadow;
}

QFont ShelfTile::font(int pixelSize) const {
    QFont font(family);
    font.setPixelSize(pixelSize);
    return font;
}

void ShelfTile::build() {
    // Fixed geometry without layouts: a tile is bound again at every scroll
    // step, and a layout would be activated again each time.
    setFixedSize(160, 290);
    coverLabel = new BookWholeWidget(this, nullptr);
    coverLabel->setGeometry(QRect(QPoint(0, 0), CoverSize));
    name = new ShelfTileName(this);
    name->setGeometry(0, CoverSize.height() + 10, width(), 70);
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    name->setFont(font(16));
    connect(name, &ShelfTileName::doubleClick, this, [this](qint64, QWidget* widget, QMouseEvent* event) {
        if (entity && entity->bookId != FileUIService::PlaceholderBookId)
            emit nameDoubleClicked(entity->bookId, widget, event);
    });

    tileButton = new ShelfTileButton(coverLabel);
    tileButton->setGeometry(coverLabel->rect());
    tileButton->installEventFilter(this);
    coverLabel->watch(tileButton);
    connect(tileButton, &QPushButton::clicked, this, [this] {
        if (entity) emit clicked(entity);
    });
}

// The transfer row at the foot of the cover: one of these at a time, or a
// failed transfer's text over its retry button. Each is made hidden at its
// first use.
template <typename Part>
void ShelfTile::makeRowPart(Part*& part, const QString& sheet) {
    part = new Part(tileButton);
    part->setStyleSheet(sheet);
    part->setGeometry(rowSlot(0));
    part->hide();
}

QProgressBar* ShelfTile::progressBar() {
    if (progress) return progress;
    makeRowPart(progress, "QProgressBar { background:black; padding:0px; text-align: center; border-radius:" + Radius
                          + "px; border:none; background: none;}QProgressBar::chunk { border-radius:" + Radius
                          + "px; border:0px solid black; background:#1ca1ca;  }");
    progress->setOrientation(Qt::Horizontal);
    progress->setRange(0, 100);
    return progress;
}

QLabel* ShelfTile::statusLabel() {
    if (status) return status;
    makeRowPart(status, "QLabel { color: white; background-color:rgba(74, 73, 76, 180); border: 0px solid  #313133; "
                    "border-radius: " + Radius + "px; }");
    status->setText(QStringLiteral("未上传"));
    status->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    status->setFont(font(14));
    return status;
}

Button* ShelfTile::rowButton(Button*& button, const QString& text, const char* colour, const QFont& font,
                             void (ShelfTile::*clicked)(FileEntity*)) {
    makeRowPart(button, QStringLiteral("QPushButton { color: white; background-color:%1; border: 0px solid #313133; "
                                       "border-radius: %2px; }")
                            .arg(QLatin1String(colour), Radius));
    button->setText(text);
    button->setFont(font);
    connect(button, &QPushButton::clicked, this, [this, clicked] {
        if (entity) emit(this->*clicked)(entity);
    });
    return button;
}

Button* ShelfTile::downLoadButton() {
    if (downLoad) return downLoad;
    return rowButton(downLoad, QStringLiteral("下 载"), "#2EBE60", font(14), &ShelfTile::downLoadClicked);
}

Button* ShelfTile::upLoadButton() {
    if (upLoad) return upLoad;
    // The application's face at the default size: in the default face, with
    // no Chinese, each character would be looked for through its fallbacks.
    QFont uploadFont;
    if (!family.isEmpty()) uploadFont.setFamily(family);
    return rowButton(upLoad, QStringLiteral("上 传"), "#5A7BEF", uploadFont, &ShelfTile::upLoadClicked);
}

QRect ShelfTile::rowSlot(int fromBottom) {
    // 110 x 20, centred, 5 pixels above the cover's foot; slots 24 pixels apart.
    const int bottom = CoverSize.height() - 5;
    return {(CoverSize.width() - RowWidth) / 2, bottom - RowHeight - fromBottom * (RowHeight + 4), RowWidth, RowHeight};
}

void ShelfTile::bind(FileEntity* item) {
    entity = item;
    coverLabel->setItem(item);
    if (!item) {
        hide();
        return;
    }
    setPicture();
    setName();
    setTransferRow();
    show();
}

void ShelfTile::setPicture() {
    picture = QPixmap();
    if (mayHaveCover(*entity)) {
        picture = covers->cover(entity->coverPath, CoverSize);
        if (!picture.isNull()) picturePath = entity->coverPath;
        coverLabel->setCoverPixmap(picture);
    }
    if (picture.isNull()) {
        // The type picture until the cover has been read, or for good.
        picturePath = typePicture(*entity);
        picture = ShelfCoverCache::picture(picturePath, CoverSize);
    }
    update(QRect(coverLabel->pos(), CoverSize));
}

void ShelfTile::refreshCover(const QString& coverPath) {
    if (entity && mayHaveCover(*entity) && entity->coverPath == coverPath && picturePath != coverPath) setPicture();
}

void ShelfTile::setName() {
    const bool addTile = entity->bookId == FileUIService::PlaceholderBookId;
    name->showName(addTile ? QString() : entity->bookName);
    // A tool tip is rich text when it looks like it: escaped, a name shows as written.
    tileButton->setToolTip(addTile ? QString() : entity->bookName.toHtmlEscaped());
}

void ShelfTile::setTransferRow() {
    for (QWidget* part : std::initializer_list<QWidget*>{progress, status, downLoad, upLoad})
        if (part) part->hide();
    if (progress) progress->setValue(0);
    if (entity->bookId == FileUIService::PlaceholderBookId) return;
    int& state = entity->transferStatus;
    const int local = entity->isDownLoad;
    const int inCloud = entity->isUpLoad;
    if (local == 0) {
        // A failed download offers the button again, for a retry.
        if (inCloud > 0 && (state == 0 || state == 7)) {
            downLoadButton()->setToolTip(QStringLiteral("点击下载云端电子书"));
            downLoad->show();
        } else if (inCloud == 0) {
            state = 1;
        }
    } else if (local == 1) {
        if (inCloud == 0) {
            // Any other state, a failed upload's too, is redrawn as not uploaded, without the button.
            if (state == 0) {
                upLoadButton()->setToolTip(QStringLiteral("点击电子书上传到云端, 其它设备可下载"));
                upLoad->show();
            } else {
                state = 1;
            }
        }
    } else if (inCloud == 0) {
        state = 1;
    }
    if (state == 3 || state == 8) progressBar()->show();
    showStatus();
    // A signed-in user's map kept on this device (its add failed) says so; its
    // upload button adds it.
    if (state == 0 && FileUIService::isGuestBookId(entity->bookId) && entity->userId != User::NoneLoginUserId) {
        statusLabel()->setText(QStringLiteral("未加入云端"));
        status->setGeometry(rowSlot(1));
        status->show();
    }
}

void ShelfTile::showStatus() {
    if (!entity) return;
    switch (entity->transferStatus) {
    case 0:
        if (status) {
            status->clear();
            status->hide();
        }
        return;
    case 1: statusLabel()->setText(QStringLiteral("未上传")); break;
    case 2: statusLabel()->setText(QStringLiteral("等待上传")); break;
    case 4: statusLabel()->setText(QStringLiteral("上传失败")); break;
    case 6: statusLabel()->setText(QStringLiteral("等待下载")); break;
    case 7: statusLabel()->setText(QStringLiteral("下载失败")); break;
    default: return;
    }
    // A failed download's text stands over its retry button; the others take the button's place.
    status->setGeometry(rowSlot(entity->transferStatus == 7 ? 1 : 0));
    status->show();
}

void ShelfTile::showTransferFailed() {
    if (progress) progress->hide();
    showStatus();
    if (!entity) return;
    // A failed upload's text takes the place of the upload button, whichever road started it.
    if (entity->transferStatus == 4 && upLoad) upLoad->hide();
    if (entity->transferStatus == 7) downLoadButton()->show();
}

bool ShelfTile::prepareMenu() {
    // Made and styled at the first opening: most tiles never open one.
    QMenu* popMenu = tileButton->getPopMenu();
    StyleSheet::apply(popMenu, QString::fromLatin1(MenuStyle));
    for (QAction* action : popMenu->actions()) action->deleteLater();
    popMenu->clear();
    if (!entity || entity->bookId == FileUIService::PlaceholderBookId) return false;
    // The menu waits for the user: the item may be gone when an entry is chosen.
    QPointer<FileEntity> item = entity;
    const auto add = [this](const QString& text, auto slot) {
        auto* action = new QAction(text, tileButton);
        action->setFont(font(12));
        connect(action, &QAction::triggered, this, slot);
        tileButton->addPopAction(action);
    };
    add(QStringLiteral("修改书名"), [this] { emit renameHintWanted(); });
    add(QStringLiteral("复制电子书"), [this, item] { emit copyWanted(item.data()); });
    add(QStringLiteral("修改分类"), [this] { emit categoryHintWanted(); });
    popMenu->addSeparator();
    add(QStringLiteral("全平台删除"), [this, item] { emit deleteWanted(item.data()); });
    if (item->isDownLoad != 0) {
        popMenu->addSeparator();
        add(QStringLiteral("删除本地文件"), [this, item] { emit deleteLocalWanted(item.data()); });
    }
    return true;
}

QMenu* ShelfTile::menu() const { return tileButton->getPopMenu(); }

bool ShelfTile::eventFilter(QObject* watched, QEvent* event) {
    // The menu is made for the item the tile shows when it opens; the add tile has none.
    if (watched == tileButton && event->type() == QEvent::ContextMenu) return !prepareMenu();
    return QWidget::eventFilter(watched, event);
}

void ShelfTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect cover(coverLabel->pos(), CoverSize);
    const QPoint shadowAt = cover.topLeft() - QPoint(ShadowBlur, ShadowBlur);
    if (picture.isNull() || picture.hasAlphaChannel()) {
        painter.drawPixmap(shadowAt, coverShadow());
    } else {
        // An opaque cover hides the shadow under it: only the ring around it is drawn.
        const QRect whole(shadowAt, coverShadow().size());
        const QRect ring[] = {QRect(whole.topLeft(), QPoint(whole.right(), cover.top() - 1)),
                              QRect(QPoint(whole.left(), cover.bottom() + 1), whole.bottomRight()),
                              QRect(QPoint(whole.left(), cover.top()), QPoint(cover.left() - 1, cover.bottom())),
                              QRect(QPoint(cover.right() + 1, cover.top()), QPoint(whole.right(), cover.bottom()))};
        for (const QRect& part : ring)
            if (part.intersects(rect())) painter.drawPixmap(part.topLeft(), coverShadow(), part.translated(-shadowAt));
    }
    // Where a label holding the picture would show it: its top left corner.
    if (!picture.isNull()) painter.drawPixmap(cover.topLeft(), picture);
}
