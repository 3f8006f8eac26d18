#pragma once

#include "reader/window/ListRowEditor.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Button;
class LabelWidget;
class PageStyle;
class QEvent;
class QMouseEvent;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class ReaderHandler;
class Stress;
class TextEdit;
class TextStress;
class Widget;

// The note list of the left panel: one row per highlight, underline, wave line
// or note, the marked text (shortened to about three lines) above its note. A
// click goes to the mark, a double click on the note edits it in place, the
// row's context menu deletes the mark.
class BookNoteUIService : public QObject {
    Q_OBJECT
public:
    static constexpr int RowHeight = 145;
    static constexpr int Margin = 10;
    static constexpr const char* AddNoteText = "双击添加笔记";

    BookNoteUIService(ReaderHandler* handler, QString fontFamily);
    ~BookNoteUIService() override;

    // Builds the list under parent (the left frame, whose width sets the
    // length of the shortened texts); returns its scroll area.
    QWidget* init(QWidget* parent);
    // Shows exactly the given marks, in their order.
    void makeNoteList(const std::vector<TextStress*>& marks, PageStyle* style);
    // A row for the mark on top; a row it already had goes.
    void insertBookNote(Stress* mark);
    Widget* makeItemUI(Stress* mark);
    QString geteElidedText(QFont font, QString text, int width);
    // Removes the row and deletes the mark; nothing without a row.
    void deleteBookNote(qint64 number);
    void updateTheme(PageStyle* style);

    int rowCount() const { return rows.size(); }
    int contentHeight() const { return height; }
    Widget* row(qint64 number) const { return rowIndex.value(number, nullptr); }
    LabelWidget* noteLabel(qint64 number) const { return noteLabelIndex.value(number, nullptr); }
    LabelWidget* quoteLabel(qint64 number) const { return quoteLabelIndex.value(number, nullptr); }
    QList<Widget*> rowList() const { return rows; }
    QWidget* content() const { return contentWidget; }
    const ListRowEditor& editor() const { return *rowEditor; }

public slots:
    void enter(QString name, qint64 id, QWidget* row, QEvent* event);
    void leave(QString name, qint64 id, QWidget* row, QEvent* event);
    void mousePress(QString name, qint64 id, QWidget* widget, QMouseEvent* event);
    void doubleClick(qint64 id, QWidget* label, QMouseEvent* event);
    void sureModify();
    void cancelModify();
    void deleteNote();

private:
    // Takes the row of the number out of the lists; false when there is none.
    bool takeRow(qint64 number);
    void fitContent();

    ReaderHandler* handler;
    QString fontFamily;
    QWidget* parent = nullptr;
    QFont editorFont;
    QScrollArea* scrollArea = nullptr;
    QWidget* contentWidget = nullptr;
    QVBoxLayout* rowLayout = nullptr;
    std::unique_ptr<ListRowEditor> rowEditor;
    QList<Widget*> rows;
    QList<LabelWidget*> quoteLabels;
    QList<LabelWidget*> noteLabels;
    QMap<qint64, Widget*> rowIndex;
    QMap<qint64, LabelWidget*> noteLabelIndex;
    QMap<qint64, LabelWidget*> quoteLabelIndex;
    QString hoverStyle;
    qint64 editedNumber = -1;
    int height = 0;
};
