#pragma once

#include "reader/window/lists/ListRowEditor.h"
#include "reader/window/lists/NoteListModel.h"

#include <QFont>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>

#include <memory>
#include <vector>

class NoteRowDelegate;
class PageStyle;
class QAction;
class QEvent;
class QListView;
class QMenu;
class QModelIndex;
class QMouseEvent;
class QWidget;
class ReaderHandler;
class Stress;
class TextStress;

// The note list of the left panel: one row per highlight, underline, wave line
// or note, the marked text (shortened to about three lines) above its note. A
// click goes to the mark, a double click on the note edits it in place, the
// row's context menu deletes the mark. The rows are a model drawn by a
// delegate: only the rows on screen cost anything.
class BookNoteUIService : public QObject {
    Q_OBJECT
public:
    static constexpr int Margin = 10;

    BookNoteUIService(ReaderHandler* handler, QString fontFamily);
    ~BookNoteUIService() override;

    // Builds the list under parent (the left frame); returns its view.
    QWidget* init(QWidget* parent);
    // Shows exactly the given marks, in their order; rows that stay are kept.
    void makeNoteList(const std::vector<TextStress*>& marks, PageStyle* style);
    // A row for the mark on top; a row it already had goes.
    void insertBookNote(Stress* mark);
    // Removes the row and deletes the mark; nothing without a row.
    void deleteBookNote(qint64 number);
    void updateTheme(PageStyle* style);

    QListView* view() const { return listView; }
    const NoteListModel& rows() const { return model; }
    const NoteRowDelegate* rowDelegate() const { return delegate; }
    // The rows' context menu, one for all: it acts on the row it was opened on.
    QMenu* menu() const { return rowMenu; }
    // The open note editor; none while no note is edited.
    const ListRowEditor* editor() const { return rowEditor.get(); }

public slots:
    void sureModify();
    void cancelModify();
    void deleteNote();

protected:
    // Presses, double clicks and context menus on the list's rows.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void doubleClick(const QModelIndex& index, QMouseEvent* event);

    ReaderHandler* handler;
    QString fontFamily;
    QFont editorFont;
    NoteListModel model;
    QListView* listView = nullptr;
    NoteRowDelegate* delegate = nullptr;
    QMenu* rowMenu = nullptr;
    QAction* removeAction = nullptr;
    std::unique_ptr<ListRowEditor> rowEditor;
    // The edited row follows its mark while rows come and go above it.
    QPersistentModelIndex edited;
    qint64 editedNumber = -1;
};
