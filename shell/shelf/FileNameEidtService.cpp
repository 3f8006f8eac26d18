/*
 * Lets the user rename one shelf item in a small popup that is built once and reused. show picks
 * the item and label and fills the field; sureModify writes the new name to both and hands the
 * item to the hub, while hide drops the text. The former name is kept apart, so that the shelf can
 * put it back through previousName when the server refuses.
 */
#include "shell/shelf/FileNameEidtService.h"

#include "app/foundation/record/FileEntity.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/TextEdit.h"
#include "hub/MainWindowHandler.h"
#include "library/cache/FileUIService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>

FileNameEidtService::FileNameEidtService(MainWindowHandler* hub, QWidget* parentWidget, QObject* parent)
    : QObject(parent), parentWidget(parentWidget), hub(hub) {}

void FileNameEidtService::build() {
    popupWidget = new QWidget(parentWidget);
    popupWidget->setFixedSize(150, 80);
    popupWidget->hide();
    auto* layout = new QGridLayout(popupWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    QFont font(hub->getFontName());
    font.setPixelSize(15);
    edit = new TextEdit(popupWidget);
    edit->setFixedSize(150, 60);
    edit->setFont(font);
    // Pasted text loses its formatting, as the field holds a plain name.
    edit->setAcceptRichText(false);
    layout->addWidget(edit, 0, 0);

    buttonRow = new QWidget(popupWidget);
    buttonRow->setFixedHeight(16);
    auto* row = new QHBoxLayout(buttonRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    ok = Button::makeSingleToolButton(QStringLiteral("确定"), QString(), QSize(60, 16));
    cancel = Button::makeSingleToolButton(QStringLiteral("取消"), QString(), QSize(60, 16));
    connect(ok, &QPushButton::clicked, this, &FileNameEidtService::sureModify);
    connect(cancel, &QPushButton::clicked, this, &FileNameEidtService::hide);
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addWidget(buttonRow, 1, 0);

    ok->setStyleSheet(" QPushButton { background:#2EBE60;  border:0px;  border-radius:3px; color:#FFF; }");
    cancel->setStyleSheet(" QPushButton { background:#FFF; color:#515151;  border:1px solid #2EBE60;  border-radius:0px; }");
    popupWidget->setStyleSheet("QWidget { background:#FFF; border-radius:2px; }");
    edit->setStyleSheet(" QTextEdit { background:transparent; color:black; border:0px solid #cccccc;  border-radius:0px; } ");
    edit->verticalScrollBar()->setStyleSheet(" QScrollBar:vertical { width: 2; } QScrollBar::handle:vertical {  background:red;  }");
    buttonRow->setStyleSheet("QWidget {  background:transparent;  }");
}

void FileNameEidtService::show(QLabel* nameLabel, long long bookId) {
    // The lookup is by id among the signed-in user's items, so the popup edits the cached item
    // that the shelf itself uses.
    FileEntity* item = FileUIService::FileEBookMap->value(static_cast<int>(bookId));
    if (!item || !nameLabel) return;
    entity = item;
    label = nameLabel;
    // Made on the first rename: the window's first frame would otherwise build
    // and style a popup most starts never open.
    if (!popupWidget) build();
    popupWidget->show();
    popupWidget->raise();
    // Over the tile, below its cover.
    const QPoint tile = nameLabel->parentWidget()->mapTo(parentWidget, QPoint(0, 0));
    // The offset is in the grid's coordinates: a tile at (160, 300) puts the popup at (160, 510).
    popupWidget->move(tile + QPoint(0, 210));
    edit->setFocus();
    edit->setPlainText(item->bookName);
    edit->moveCursorEnd();
}

void FileNameEidtService::hide() {
    // Before the first show there is neither popup nor field to clear.
    if (!popupWidget) return;
    popupWidget->hide();
    edit->clear();
}

void FileNameEidtService::sureModify() {
    const QString text = edit->toPlainText();
    // An item deleted while the popup was open is null here, and an unchanged name needs no
    // request; both just close the popup.
    if (!entity || text == entity->bookName) {
        hide();
        return;
    }
    // The old name is stored before it is overwritten and before the hub is called, because
    // renameOnServer asks previousName for it when it makes its job.
    renamed = entity;
    nameBefore = entity->bookName;
    entity->bookName = text;
    if (label) label->setText(text);
    // The shelf shows the loading indicator until the server answers.
    hub->updateFile(entity);
    hide();
}

// Just the latest rename is remembered: after a to b and then b to c on one item the answer is b,
// and once another item is renamed the first one gets a null string.
QString FileNameEidtService::previousName(const FileEntity* item) const {
    return item && renamed.data() == item ? nameBefore : QString();
}
