/*
 * Builds one hidden panel inside the list's content widget and reuses it for each row. open()
 * moves it over a rectangle and fills it, hide() puts it away with its text kept until the next
 * open(), and updateTheme() colours it from the page style. The two static functions touch no
 * editor state; they only turn a mouse press into a jump or a mark.
 */
#include "reader/window/lists/ListRowEditor.h"

#include "reader/window/base/ReaderHandler.h"

#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/TextEdit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>

ListRowEditor::ListRowEditor(QWidget* content, const QFont& font, int buttonSpacing)
{
    panel = new QWidget(content);
    // Hidden explicitly, or showing the content widget later would show the panel with it.
    panel->hide();
    auto* grid = new QGridLayout(panel);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    // Must follow setSpacing(), which sets both directions and would wipe out this gap.
    grid->setVerticalSpacing(2);
    text = new TextEdit();
    text->setFont(font);
    // The layout gives the field its parent, the panel, which then deletes it.
    grid->addWidget(text, 0, 0);

    auto* bar = new QWidget();
    bar->setFixedHeight(16);
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 2, 0);
    barLayout->setSpacing(buttonSpacing);
    ok = Button::makeSingleToolButton(QStringLiteral("确 定"), QString(), QSize(50, 16));
    cancel = Button::makeSingleToolButton(QStringLiteral("取 消"), QString(), QSize(50, 16));
    barLayout->addStretch();
    barLayout->addWidget(cancel);
    barLayout->addWidget(ok);
    grid->addWidget(bar, 1, 0, Qt::AlignBottom);
}

void ListRowEditor::open(const QRect& place, const QString& content)
{
    // The rectangle is in the content widget's coordinates, as the panel is its child.
    panel->setGeometry(place);
    text->setPlainText(content);
    // On a panel still hidden, Qt holds the focus request until the field is shown.
    text->setFocus();
    text->selectAll();
    panel->show();
    panel->raise();
}

void ListRowEditor::hide() { panel->hide(); }

void ListRowEditor::updateTheme(const PageStyle& s)
{
    text->setStyleSheet(" QTextEdit { background: " + s.selectedBackgroundColor + "; color:#515151; border:1px solid " +
                        s.noteEditBorderColor + ";}");
    ok->setStyleSheet(" QPushButton { background: " + s.frameColor + "; border-radius:3px;}");
    cancel->setStyleSheet(" QPushButton { border:1px solid " + s.frameColor + ";  border-radius:3px; }");
}

void ListRowEditor::goToMark(ReaderHandler* handler, qint64 number, QMouseEvent* event)
{
    if (event->button() != Qt::RightButton) {
        handler->entryPageByNumber(number);
    }
}

TextStress* ListRowEditor::markToEdit(ReaderHandler* handler, qint64 number, QMouseEvent* event)
{
    return event->button() == Qt::RightButton ? nullptr : handler->getTextStress(number);
}
