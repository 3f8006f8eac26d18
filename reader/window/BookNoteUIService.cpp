/*
 * Builds the scrolling list of marked texts with their notes and lets a note be edited in place.
 * The row and label lists and the maps keyed by mark number describe the same rows, so makeItemUI
 * and takeRow change them together. A single editor serves all rows, and editedNumber tells which
 * mark it is open for, or -1 for none. init must run before rows are made, since it creates the
 * layout and the editor they rely on.
 */
#include "reader/window/BookNoteUIService.h"

#include "reader/window/ReaderHandler.h"
#include "reader/window/ReaderStyleSheets.h"

#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LabelWidget.h"
#include "app/foundation/widget/TextEdit.h"
#include "app/foundation/widget/Widget.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/stress/TextStress.h"

#include <QAction>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>

BookNoteUIService::BookNoteUIService(ReaderHandler* handler, QString fontFamily)
    : handler(handler), fontFamily(fontFamily)
{
}

BookNoteUIService::~BookNoteUIService() = default;

QWidget* BookNoteUIService::init(QWidget* parent)
{
    this->parent = parent;
    scrollArea = new QScrollArea(parent);
    contentWidget = new QWidget();
    editorFont.setPixelSize(12);

    rowLayout = new QVBoxLayout();
    rowLayout->setSpacing(0);
    rowLayout->setContentsMargins(0, Margin, 0, Margin);
    contentWidget->setLayout(rowLayout);

    rowEditor = std::make_unique<ListRowEditor>(contentWidget, editorFont, 5);
    connect(rowEditor->ok, &QPushButton::clicked, this, &BookNoteUIService::sureModify);
    connect(rowEditor->cancel, &QPushButton::clicked, this, &BookNoteUIService::cancelModify);

    // The content widget was made without a parent; from here on the scroll area owns it.
    scrollArea->setWidget(contentWidget);
    scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setMouseTracking(true);
    // Lets the content follow the width of the view, while its height stays the fixed one that
    // fitContent sets.
    scrollArea->setWidgetResizable(true);
    scrollArea->setStyleSheet(QStringLiteral(
        " QScrollArea { } QScrollArea QScrollBar:vertical { width: 2px; background:transparent; } QScrollArea "
        "QScrollBar::handle:vertical {  background:#AA2116; border-radius:2px; }"));
    fitContent();
    return scrollArea;
}

void BookNoteUIService::makeNoteList(const std::vector<TextStress*>& marks, PageStyle* style)
{
    // The editor is closed first because the row it belongs to is about to go.
    cancelModify();
    for (Widget* row : rows) {
        // Deletion waits for the event loop, so a row whose own signal led here is not destroyed
        // while it is still handling it. Its labels, layout and action go with it.
        row->deleteLater();
    }
    rows.clear();
    quoteLabels.clear();
    noteLabels.clear();
    rowIndex.clear();
    noteLabelIndex.clear();
    quoteLabelIndex.clear();
    // takeAt hands over the layout item, which must be deleted here; this does not delete the row
    // widget. The trailing stretch is removed the same way.
    while (QLayoutItem* item = rowLayout->takeAt(0)) {
        delete item;
    }
    for (TextStress* mark : marks) {
        rowLayout->addWidget(makeItemUI(mark->getStress()));
    }
    // The stretch takes up spare height below the last row and keeps the rows together at the top.
    rowLayout->addStretch();
    fitContent();
    updateTheme(style);
}

void BookNoteUIService::insertBookNote(Stress* mark)
{
    // A mark that already has a row is replaced rather than listed twice, and an editor open on it
    // is closed, dropping the unsaved text.
    if (takeRow(mark->getNumber()) && editedNumber == mark->getNumber()) {
        cancelModify();
    }
    Widget* row = makeItemUI(mark);
    // The new row is shown first although makeItemUI appended it to the end of rows, so the order
    // of that list is not the order on screen.
    rowLayout->insertWidget(0, row);
    fitContent();
    updateTheme(handler->getCurrentPageStyle());
}

Widget* BookNoteUIService::makeItemUI(Stress* mark)
{
    const qint64 number = mark->getNumber();
    auto* row = new Widget(number);
    row->setObjectName(QStringLiteral("noteRow"));
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* remove = new QAction(QStringLiteral("删除"), row);
    // deleteNote reads the mark's number back from the action, so one slot serves all rows.
    remove->setData(number);
    connect(remove, &QAction::triggered, this, &BookNoteUIService::deleteNote);
    row->addPopAction(remove);
    connect(row, &Widget::enter, this, &BookNoteUIService::enter);
    connect(row, &Widget::leave, this, &BookNoteUIService::leave);
    connect(row, &Widget::mousePress, this, &BookNoteUIService::mousePress);

    QFont font(fontFamily);
    font.setPixelSize(15);
    // Marked texts and notes come from the book, the reader and the note
    // server: shown as they stand, never as markup.
    auto* quote = new LabelWidget(number);
    quote->setObjectName(QStringLiteral("noteQuote"));
    quote->setTextFormat(Qt::PlainText);
    quote->setFont(font);
    quote->setWordWrap(true);
    ReaderStyleSheets::fixHeight(quote, 70);
    quote->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const int frameWidth = parent ? parent->width() : 0;
    // The label wraps, so the limit spans about three widths of the frame: with a width of 300 the
    // text is cut at 3 * 300 - 150 = 750 pixels.
    quote->setText(geteElidedText(font, QString::fromStdString(mark->content), 3 * frameWidth - 150));
    connect(quote, &LabelWidget::mousePress, this, &BookNoteUIService::mousePress);

    auto* note = new LabelWidget(number);
    note->setObjectName(QStringLiteral("noteText"));
    note->setTextFormat(Qt::PlainText);
    note->setWordWrap(true);
    ReaderStyleSheets::fixHeight(note, 75);
    note->setFont(font);
    note->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QString comment = QString::fromStdString(mark->commentcontent);
    if (!comment.isEmpty()) {
        note->setText(comment);
    } else {
        // A mark without a note shows the prompt text instead, in a smaller font than a real note.
        QFont small = note->font();
        small.setPixelSize(13);
        note->setFont(small);
        note->setText(QString::fromUtf8(AddNoteText));
    }
    // Only the note label opens the editor on a double click; a press on the row or on either
    // label goes to handling the mark.
    connect(note, &LabelWidget::doubleClick, this, &BookNoteUIService::doubleClick);
    connect(note, &LabelWidget::mousePress, this, &BookNoteUIService::mousePress);

    layout->addWidget(quote);
    layout->addWidget(note);
    layout->addStretch();
    row->setFixedHeight(RowHeight);

    // The three lists are appended in step, so one index means the same row in each; takeRow
    // depends on this.
    rows.append(row);
    quoteLabels.append(quote);
    noteLabels.append(note);
    rowIndex.insert(number, row);
    noteLabelIndex.insert(number, note);
    quoteLabelIndex.insert(number, quote);
    return row;
}

QString BookNoteUIService::geteElidedText(QFont font, QString text, int width)
{
    const QFontMetrics metrics(font);
    // The width is measured as if the text stood on one line, without regard to wrapping.
    if (metrics.horizontalAdvance(text) >= width) {
        return metrics.elidedText(text, Qt::ElideRight, width);
    }
    return text;
}

bool BookNoteUIService::takeRow(qint64 number)
{
    Widget* row = rowIndex.value(number, nullptr);
    if (!row) {
        return false;
    }
    // The position is found by pointer and must be taken before anything is removed; it then
    // serves all three lists.
    const int at = rows.indexOf(row);
    rows.removeAt(at);
    quoteLabels.removeAt(at);
    noteLabels.removeAt(at);
    rowIndex.remove(number);
    noteLabelIndex.remove(number);
    quoteLabelIndex.remove(number);
    rowLayout->removeWidget(row);
    // The row disappears at once, while its deletion waits for the event loop because its own menu
    // action may have started the removal.
    row->hide();
    row->deleteLater();
    return true;
}

void BookNoteUIService::deleteNote()
{
    // sender is set only while a signal is being delivered, so a direct call of this slot does
    // nothing.
    if (auto* action = qobject_cast<QAction*>(sender())) {
        deleteBookNote(action->data().toLongLong());
    }
}

void BookNoteUIService::deleteBookNote(qint64 number)
{
    // Without a row for the number the stored mark is left alone as well.
    if (!takeRow(number)) {
        return;
    }
    if (editedNumber == number) {
        cancelModify();
    }
    fitContent();
    // The mark is deleted before the repaint, so that the page is drawn without it.
    handler->deleteStress(number);
    handler->repaint();
}

void BookNoteUIService::fitContent()
{
    // Each row has the same fixed height, so the total follows from their number: three rows need
    // 3 * RowHeight plus the two margins. It must be called after each change of rows, or the
    // scroll range no longer fits.
    height = 2 * Margin + rows.size() * RowHeight;
    contentWidget->setFixedHeight(height);
}

// A sheet set on the row itself takes precedence over the content's sheet, and clearing it brings
// the common look back.
void BookNoteUIService::enter(QString, qint64, QWidget* row, QEvent*) { row->setStyleSheet(hoverStyle); }

// The rows' own look comes from the content's sheet.
void BookNoteUIService::leave(QString, qint64, QWidget* row, QEvent*) { row->setStyleSheet(QString()); }

void BookNoteUIService::mousePress(QString, qint64 id, QWidget*, QMouseEvent* event)
{
    ListRowEditor::goToMark(handler, id, event);
}

void BookNoteUIService::doubleClick(qint64 id, QWidget* label, QMouseEvent* event)
{
    TextStress* mark = ListRowEditor::markToEdit(handler, id, event);
    if (!mark) {
        return;
    }
    // Remembers the number rather than the mark, so that sureModify can check whether the mark
    // still exists.
    editedNumber = id;
    if (Widget* row = rowIndex.value(id, nullptr)) {
        // Takes off the hover look before the editor is laid over the note.
        row->setStyleSheet(QString());
    }
    // The label's position is relative to its row, but the editor is placed within the content
    // widget, so it has to be mapped.
    const QPoint at = label->mapTo(contentWidget, QPoint(0, 0));
    // The editor is inset by 5 pixels on each side: a label at x 0 with width 300 gives x 5 and
    // width 290.
    rowEditor->open(QRect(at.x() + 5, at.y(), label->width() - 10, 70),
                    QString::fromStdString(mark->getStress()->commentcontent));
}

void BookNoteUIService::sureModify()
{
    // The mark is looked up again: it may have gone while the editor was open.
    TextStress* mark = editedNumber == -1 ? nullptr : handler->getTextStress(editedNumber);
    if (mark) {
        const QString text = rowEditor->text->toPlainText();
        if (LabelWidget* note = noteLabelIndex.value(editedNumber, nullptr)) {
            // The label is changed in place, so the row keeps its position and need not be
            // rebuilt.
            note->setText(text);
        }
        Stress* stress = mark->getStress();
        // The record must hold the new text before saveStress is given it.
        stress->commentcontent = text.toStdString();
        handler->saveStress(stress);
    }
    // Closes the editor even when the mark is gone, in which case the typed text is dropped.
    cancelModify();
}

void BookNoteUIService::cancelModify()
{
    // Also runs when no editor is open, as at each rebuild of the list, and then changes nothing
    // that matters.
    rowEditor->hide();
    editedNumber = -1;
}

void BookNoteUIService::updateTheme(PageStyle* style)
{
    // Without a style or before init there is nothing to colour.
    if (!style || !scrollArea) {
        return;
    }
    const PageStyle& s = *style;
    rowEditor->updateTheme(s);
    ReaderStyleSheets::apply(scrollArea, " QScrollArea { background: " + s.listBackgroundColor +
                              "; } QScrollArea QScrollBar:vertical {  background:transparent;  width: 2px; } "
                              "QScrollArea QScrollBar::handle:vertical {  background:" +
                              s.borderColor + "; border-radius1px; }");
    // Only stored here; a row takes it on when the pointer next enters.
    hoverStyle = "QWidget { background: " + s.listLabelBackgroundColor +
                 "; padding-left:0px; padding-right:0px; color:" + s.selectedTextColor +
                 ";  border-bottom: 1px solid " + s.frameColor + "; }";
    const QString menuStyle = " QMenu { background-color: " + s.selectedBackgroundColor + "; border: 1px solid " +
                              s.frameColor +
                              "; }  QMenu::item { background-color: transparent; color: black; padding:5px 8px; "
                              "margin:0px 8px; }";
    // One sheet for every row, its labels and its context menu: a thousand
    // rows are styled at once instead of one by one.
    ReaderStyleSheets::apply(contentWidget, " QWidget { background: " + s.listBackgroundColor + "; } #noteRow { background: " +
                                 s.listBackgroundColor + "; border:0px;} QLabel#noteQuote { color:" +
                                 s.noteListLabelColor + ";border:0px; padding-left:10px; padding-right:10px;} " +
                                 "QLabel#noteText {   color:" + s.noteListTextColor +
                                 "; border:0px;  padding-left:10px; padding-right:10px;  border-bottom: 1px solid " +
                                 s.noteEditBorderColor + "; }" + menuStyle);
}
