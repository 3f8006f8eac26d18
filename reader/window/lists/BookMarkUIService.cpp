/*
 * Keeps the bookmarks as label widgets in a scrolled column and ties each to its mark by number.
 * init() makes the widgets and must run before the list is filled; makeBookMarkList() then
 * rebuilds the rows, while insertBookMark() and deleteBookMark() change one at a time. rows,
 * rowIndex and the layout refer to the same labels and have to change together, with fitContent()
 * after. A double click sets edited and lays the one shared editor over the row; sureModify()
 * writes its text to the row and the mark, and cancelModify() ends the edit.
 */
#include "reader/window/lists/BookMarkUIService.h"

#include "reader/window/base/ReaderHandler.h"
#include "reader/window/base/ReaderStyleSheets.h"

#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LabelWidget.h"
#include "app/foundation/widget/StyleSheet.h"
#include "app/foundation/widget/TextEdit.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/stress/TextStress.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

BookMarkUIService::BookMarkUIService(ReaderHandler* handler) : handler(handler) {}

BookMarkUIService::~BookMarkUIService() = default;

QWidget* BookMarkUIService::init(QWidget* parent)
{
    this->parent = parent;
    scrollArea = new QScrollArea(parent);
    // Made without a parent: setWidget() below hands it to the scroll area, which owns it from
    // then on.
    contentWidget = new QWidget();
    font.setPixelSize(15);

    rowLayout = new QVBoxLayout();
    rowLayout->setSpacing(Spacing);
    rowLayout->setContentsMargins(0, Margin, 0, Margin);
    contentWidget->setLayout(rowLayout);

    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setMouseTracking(true);
    scrollArea->setWidgetResizable(true);
    // Styled before the area takes its content, which polishes it: a sheet
    // set on a polished tree restyles all of it.
    if (PageStyle* style = handler->getCurrentPageStyle()) {
        updateTheme(style);
    } else {
        scrollArea->setStyleSheet(QStringLiteral(
            " QScrollArea { } QScrollArea QScrollBar:vertical { width: 2px; } QScrollArea "
            "QScrollBar::handle:vertical {  ; border-radius:2px; }"));
    }
    scrollArea->setWidget(contentWidget);
    fitContent();
    return scrollArea;
}

ListRowEditor& BookMarkUIService::openEditor()
{
    if (!rowEditor) {
        // Made at the first edit: most readers never edit a bookmark's text.
        rowEditor = std::make_unique<ListRowEditor>(contentWidget, font, 10);
        // One pixel short of a row, 69 of 70, so the row's 1px bottom border stays uncovered.
        rowEditor->panel->setFixedHeight(RowHeight - 1);
        rowEditor->text->setFixedHeight(50);
        connect(rowEditor->ok, &QPushButton::clicked, this, &BookMarkUIService::sureModify);
        connect(rowEditor->cancel, &QPushButton::clicked, this, &BookMarkUIService::cancelModify);
        if (PageStyle* style = handler->getCurrentPageStyle()) {
            rowEditor->updateTheme(*style);
        }
    }
    return *rowEditor;
}

void BookMarkUIService::hideEditor()
{
    if (rowEditor) rowEditor->hide();
}

// deleteLater() keeps a label alive if it is the sender of the signal being handled. The layout
// does not own the labels, so its items are emptied separately; deleting an item leaves its widget
// alone.
void BookMarkUIService::removeRows()
{
    for (LabelWidget* row : rows) {
        row->deleteLater();
    }
    rows.clear();
    rowIndex.clear();
    // The rows and the stretch that ended them.
    while (QLayoutItem* item = rowLayout->takeAt(0)) {
        delete item;
    }
}

void BookMarkUIService::makeBookMarkList(const std::vector<TextStress*>& bookmarks, PageStyle* style)
{
    // No edit outlives a rebuild: the row under the editor is about to go, and unsaved text goes
    // with it.
    hideEditor();
    edited = nullptr;
    removeRows();
    for (TextStress* mark : bookmarks) {
        addBookMark(mark->getStress());
    }
    // Takes up spare height so the rows keep to the top. insertBookMark() inserts at 0 and so
    // leaves it last.
    rowLayout->addStretch();
    fitContent();
    updateTheme(style);
}

// Leaves the closing stretch and the height to the caller: makeBookMarkList() sees to both once,
// after its loop.
void BookMarkUIService::addBookMark(Stress* bookmark)
{
    LabelWidget* row = makeItemUI(bookmark, RowHeight);
    rowLayout->addWidget(row);
    rows.append(row);
    rowIndex.insert(bookmark->getNumber(), row);
}

void BookMarkUIService::insertBookMark(Stress* bookmark)
{
    // One row per bookmark: a bookmark set again replaces its row.
    deleteBookMark(bookmark->getNumber());
    LabelWidget* row = makeItemUI(bookmark, RowHeight);
    rowLayout->insertWidget(0, row);
    // rows records which labels exist, not where they stand: the newest is last here but first on
    // screen.
    rows.append(row);
    rowIndex.insert(bookmark->getNumber(), row);
    fitContent();
}

// Refuses an empty path, a leading slash or backslash, and a scheme or drive letter such as "C:",
// then compares whole path parts with "..". So "images/a..b.png" passes, while "images/../b.png"
// splits into "images", ".." and "b.png" and fails. A colon after the first slash is no scheme,
// since the pattern admits no slash before it.
bool BookMarkUIService::isArchiveEntryName(const QString& path)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
    if (path.isEmpty() || path.startsWith('/') || path.startsWith('\\') || path.contains(scheme)) {
        return false;
    }
    const QStringList parts = path.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    return !parts.contains(QStringLiteral(".."));
}

// commentcontent chooses the kind of row: empty or "1" shows content as text, another value takes
// content as a picture's path, even "abc", for which toInt() yields 0. A refused path or a picture
// that does not load leaves the row blank, so the bookmark still has its row.
LabelWidget* BookMarkUIService::makeItemUI(Stress* bookmark, int height)
{
    auto* row = new LabelWidget(bookmark->getNumber(), contentWidget);
    // updateTheme() selects the rows by this name; under another one they would lose their
    // padding, text colour and border line.
    row->setObjectName(QStringLiteral("bookMarkRow"));
    // Bookmark texts come from the book, the reader and the note server: never markup.
    row->setTextFormat(Qt::PlainText);
    row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    row->setWordWrap(true);
    row->setFont(font);
    ReaderStyleSheets::fixHeight(row, height);
    const QString kind = QString::fromStdString(bookmark->commentcontent);
    const QString content = QString::fromStdString(bookmark->content);
    if (kind.isEmpty() || kind.toInt() == 1) {
        row->setText(content);
    } else if (isArchiveEntryName(content)) {
        std::unique_ptr<QPixmap> picture(handler->getImage(content));
        if (picture && !picture->isNull()) {
            // The width follows the height: a picture of 200 x 400 becomes 35 x 70 in a row of 70.
            row->setPixmap(picture->scaledToHeight(height, Qt::SmoothTransformation));
        }
    }
    connect(row, &LabelWidget::enter, this, &BookMarkUIService::enter);
    connect(row, &LabelWidget::leave, this, &BookMarkUIService::leave);
    connect(row, &LabelWidget::mousePress, this, &BookMarkUIService::mousePress);
    connect(row, &LabelWidget::doubleClick, this, &BookMarkUIService::doubleClick);
    return row;
}

// An unknown number only closes the editor, so insertBookMark() can call this for a bookmark that
// has no row yet.
void BookMarkUIService::deleteBookMark(qint64 number)
{
    hideEditor();
    LabelWidget* row = rowIndex.value(number, nullptr);
    if (!row) {
        return;
    }
    if (edited && edited->getNumber() == number) {
        edited = nullptr;
    }
    rows.removeAll(row);
    rowIndex.remove(number);
    rowLayout->removeWidget(row);
    // Hidden at once, since deleteLater() leaves the label in place until control is back in the
    // event loop.
    row->hide();
    row->deleteLater();
    fitContent();
}

// Three rows take 2 * 10 + 3 * 70 + 2 * 10 = 250 pixels. For an empty list qMax() keeps the number
// of gaps from becoming -1, and the 20 pixels of margin remain.
void BookMarkUIService::fitContent()
{
    const int n = rows.size();
    contentWidget->setFixedHeight(2 * Margin + n * RowHeight + qMax(0, n - 1) * Spacing);
}

void BookMarkUIService::mousePress(QString, qint64 id, QWidget*, QMouseEvent* event)
{
    ListRowEditor::goToMark(handler, id, event);
}

void BookMarkUIService::doubleClick(qint64 id, QWidget* widget, QMouseEvent* event)
{
    TextStress* mark = ListRowEditor::markToEdit(handler, id, event);
    if (!mark) {
        return;
    }
    edited = mark->getStress();
    if (edited->dataType == 2) {
        return;
    }
    ListRowEditor& editor = openEditor();
    // The row's position needs no mapping, as the row and the editor are both made on
    // contentWidget.
    editor.open(QRect(widget->x(), widget->y(), widget->width(), editor.panel->height()),
                QString::fromStdString(edited->content));
}

// The row and the mark get the same trimmed text, and an empty one is taken as it is.
// cancelModify() comes last because it clears edited.
void BookMarkUIService::sureModify()
{
    if (edited && rowEditor) {
        const QString text = rowEditor->text->toPlainText().trimmed();
        if (LabelWidget* row = rowIndex.value(edited->getNumber(), nullptr)) {
            row->setText(text);
        }
        edited->content = text.toStdString();
        handler->saveStress(edited);
    }
    cancelModify();
}

void BookMarkUIService::cancelModify()
{
    hideEditor();
    edited = nullptr;
}

void BookMarkUIService::enter(QString, qint64, QWidget*, QEvent*) {}

void BookMarkUIService::leave(QString, qint64, QWidget*, QEvent*) {}

// An editor is themed here only if it exists already; openEditor() themes one made later.
void BookMarkUIService::updateTheme(PageStyle* style)
{
    if (!style || !scrollArea) {
        return;
    }
    const PageStyle& s = *style;
    if (rowEditor) {
        rowEditor->updateTheme(s);
    }
    StyleSheet::apply(scrollArea, " QScrollArea { background: " + s.listBackgroundColor +
                              "; } QScrollArea QScrollBar:vertical { width: 2px; } QScrollArea "
                              "QScrollBar::handle:vertical {  background:" +
                              s.borderColor + "; border-radius:2px; }");
    // One sheet for every row, those inserted later included.
    StyleSheet::apply(contentWidget, " QWidget { background: " + s.listBackgroundColor + "; } QLabel#bookMarkRow { background: " +
                                 s.listBackgroundColor + "; padding-left:10px;  padding-right:10px; color:" +
                                 s.listTextColor + "; border-bottom: 1px solid " + s.frameColor + ";   }");
}

// Sets the width only: the height belongs to fitContent().
void BookMarkUIService::resize(QSize size) { contentWidget->setFixedWidth(size.width()); }
