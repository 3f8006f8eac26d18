/*
 * Shows the marks through a model, a list view and a delegate, and takes mouse and menu events
 * from the view's viewport with an event filter. A press goes to the mark; a double click on the
 * note part puts a ListRowEditor on the row, made for that one edit and dropped by cancelModify().
 * rowEditor, edited and editedNumber are set and cleared together. Between events a mark is known
 * by its number alone and is looked up again when needed; saving and deleting go through the
 * handler.
 */
#include "reader/window/lists/BookNoteUIService.h"

#include "reader/window/base/ReaderHandler.h"
#include "reader/window/lists/NoteRowDelegate.h"

#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/StyleSheet.h"
#include "app/foundation/widget/TextEdit.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/stress/TextStress.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

namespace {

// The list with its margins above and below the rows and a thin scroll bar.
QString listSheet(const QString& background, const QString& handle)
{
    const QString margin = QString::number(BookNoteUIService::Margin);
    return " QListView { background: " + background + "; border:0px; padding-top:" + margin +
           "px; padding-bottom:" + margin +
           "px; } QListView QScrollBar:vertical {  background:transparent;  width: 2px; } "
           "QListView QScrollBar::handle:vertical {  background:" +
           handle + "; border-radius:1px; }";
}

}  // namespace

BookNoteUIService::BookNoteUIService(ReaderHandler* handler, QString fontFamily)
    : handler(handler), fontFamily(fontFamily)
{
    // An edited row that goes takes its editor with it.
    connect(&model, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this](const QModelIndex&, int first, int last) {
        // Runs before the rows go, while edited is still valid and the view can release the editor
        // by it. With row 4 under edit, removing rows 3 to 5 ends the edit; removing rows 1 to 2
        // lets it go on, and edited becomes row 2.
        if (edited.isValid() && edited.row() >= first && edited.row() <= last) {
            cancelModify();
        }
    });
    // A reset invalidates all indexes at once, so there is no range to test. Without an open
    // editor cancelModify() returns at once, which also covers a reset before init().
    connect(&model, &QAbstractItemModel::modelAboutToBeReset, this, &BookNoteUIService::cancelModify);
}

BookNoteUIService::~BookNoteUIService() = default;

QWidget* BookNoteUIService::init(QWidget* parent)
{
    editorFont.setPixelSize(12);
    listView = new QListView(parent);
    listView->setModel(&model);
    delegate = new NoteRowDelegate(fontFamily, listView);
    listView->setItemDelegate(delegate);
    // The view measures one row and takes its size for all, so the delegate has to give the rows
    // one common height.
    listView->setUniformItemSizes(true);
    listView->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // A wheel step moves the list by lines of text, not by whole rows.
    listView->verticalScrollBar()->setSingleStep(20);
    listView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    listView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listView->setSelectionMode(QAbstractItemView::NoSelection);
    listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    listView->setFocusPolicy(Qt::NoFocus);
    listView->setFrameShape(QFrame::NoFrame);
    listView->setMouseTracking(true);
    listView->viewport()->setAttribute(Qt::WA_Hover);
    // An item view gets its mouse and menu events at the viewport, in the coordinates that
    // indexAt() and visualRect() use.
    listView->viewport()->installEventFilter(this);
    // Stands until updateTheme() has a page style to replace it with.
    listView->setStyleSheet(listSheet(QStringLiteral("palette(base)"), QStringLiteral("#AA2116")));

    rowMenu = new QMenu(listView);
    removeAction = rowMenu->addAction(QStringLiteral("删除"));
    connect(removeAction, &QAction::triggered, this, &BookNoteUIService::deleteNote);
    return listView;
}

void BookNoteUIService::makeNoteList(const std::vector<TextStress*>& marks, PageStyle* style)
{
    std::vector<NoteListModel::Row> wanted;
    wanted.reserve(marks.size());
    for (TextStress* mark : marks) {
        wanted.push_back(NoteListModel::rowOf(*mark->getStress()));
    }
    // The whole wanted list goes over in one call. An edit in progress ends here only if its row
    // is removed or the model resets.
    model.setRows(std::move(wanted));
    updateTheme(style);
}

void BookNoteUIService::insertBookNote(Stress* mark) { model.insertOnTop(NoteListModel::rowOf(*mark)); }

// Works only as the slot of the menu action, whose data carries the number: a plain call has no
// sender and does nothing.
void BookNoteUIService::deleteNote()
{
    if (auto* action = qobject_cast<QAction*>(sender())) {
        deleteBookNote(action->data().toLongLong());
    }
}

void BookNoteUIService::deleteBookNote(qint64 number)
{
    // The row decides whether there is anything to delete: a second call for the same number finds
    // none and leaves the handler alone.
    if (!model.remove(number)) {
        return;
    }
    handler->deleteStress(number);
    handler->repaint();
}

// Presses and double clicks are watched but not consumed, so the view still gets them; a context
// menu event is consumed even where there is no row. Qt delivers the first click of a double click
// as a plain press, so goToMark() has already run when the double click arrives.
bool BookNoteUIService::eventFilter(QObject* watched, QEvent* event)
{
    if (!listView || watched != listView->viewport()) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = listView->indexAt(mouse->pos());
        if (!index.isValid()) {
            break;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            ListRowEditor::goToMark(handler, index.data(NoteListModel::NumberRole).toLongLong(), mouse);
        } else if (NoteRowDelegate::noteRect(listView->visualRect(index)).contains(mouse->pos())) {
            // A double click on the marked text lies outside noteRect() and opens nothing.
            doubleClick(index, mouse);
        }
        break;
    }
    case QEvent::ContextMenu: {
        auto* menuEvent = static_cast<QContextMenuEvent*>(event);
        const QModelIndex index = listView->indexAt(menuEvent->pos());
        if (index.isValid()) {
            // The number, not the row: the rows may change while the menu is open.
            removeAction->setData(index.data(NoteListModel::NumberRole));
            // popup() returns at once, so the number has to wait in the action until the entry is
            // chosen.
            rowMenu->popup(menuEvent->globalPos());
        }
        return true;
    }
    default:
        break;
    }
    return false;
}

// The mark is looked up before anything changes: without one, an editor already open stays as it
// is. With one, cancelModify() first discards the unsaved text of the earlier edit, so there is
// one editor at a time.
void BookNoteUIService::doubleClick(const QModelIndex& index, QMouseEvent* event)
{
    const qint64 number = index.data(NoteListModel::NumberRole).toLongLong();
    TextStress* mark = ListRowEditor::markToEdit(handler, number, event);
    if (!mark) {
        return;
    }
    cancelModify();
    edited = index;
    editedNumber = number;
    delegate->setEditedRow(index);
    rowEditor = std::make_unique<ListRowEditor>(listView->viewport(), editorFont, 5);
    connect(rowEditor->ok, &QPushButton::clicked, this, &BookNoteUIService::sureModify);
    connect(rowEditor->cancel, &QPushButton::clicked, this, &BookNoteUIService::cancelModify);
    if (PageStyle* style = handler->getCurrentPageStyle()) {
        rowEditor->updateTheme(*style);
    }
    // As the row's widget the view keeps the editor on the row while the list
    // scrolls or changes around it.
    listView->setIndexWidget(index, rowEditor->panel);
    // The panel has its own buttons: the delegate's editing keys stay out of it.
    rowEditor->panel->removeEventFilter(delegate);
    // Comes after setIndexWidget(), so this rectangle replaces the place the view gave the panel.
    // The text is read from the mark, not from the row.
    rowEditor->open(NoteRowDelegate::editorRect(listView->visualRect(index)),
                    QString::fromStdString(mark->getStress()->commentcontent));
}

// The text goes untrimmed to the row and the mark, then the mark is saved; if either is gone, the
// text is dropped. The editor closes in both cases, but only after its text is read, since
// cancelModify() destroys rowEditor.
void BookNoteUIService::sureModify()
{
    // The mark is looked up again: it may have gone while the editor was open.
    TextStress* mark = editedNumber == -1 ? nullptr : handler->getTextStress(editedNumber);
    if (mark && edited.isValid()) {
        const QString text = rowEditor->text->toPlainText();
        model.setNote(edited.row(), text);
        Stress* stress = mark->getStress();
        stress->commentcontent = text.toStdString();
        handler->saveStress(stress);
    }
    cancelModify();
}

// Also runs inside a click on one of the editor's own buttons, so the panel has to outlive this
// call. The view releases the panel by edited, which is therefore cleared only afterwards. A
// second call finds no editor and returns.
void BookNoteUIService::cancelModify()
{
    if (!rowEditor) {
        return;
    }
    // The view lets the editor go with its row: deleted later, never twice.
    if (edited.isValid()) {
        listView->setIndexWidget(edited, nullptr);
    }
    rowEditor.reset();
    edited = QPersistentModelIndex();
    editedNumber = -1;
    delegate->setEditedRow(QModelIndex());
}

// init() makes the view, the menu and the delegate together, so the test of listView covers all
// three.
void BookNoteUIService::updateTheme(PageStyle* style)
{
    if (!style || !listView) {
        return;
    }
    const PageStyle& s = *style;
    if (rowEditor) {
        rowEditor->updateTheme(s);
    }
    StyleSheet::apply(listView, listSheet(s.listBackgroundColor, s.borderColor));
    StyleSheet::apply(rowMenu, " QMenu { background-color: " + s.selectedBackgroundColor +
                                          "; border: 1px solid " + s.frameColor +
                                          "; }  QMenu::item { background-color: transparent; color: black; "
                                          "padding:5px 8px; margin:0px 8px; }");
    delegate->setTheme(s);
    // The delegate draws the rows in the colours just given to it, so the visible ones are asked
    // to repaint.
    listView->viewport()->update();
}
