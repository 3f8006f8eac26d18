/*
 * Builds a search field and keeps its clear action in step with the text. The two actions and the
 * Return key are connected to the receiver, while text changes come back to this object, which
 * shows or hides the clear action. The action pointers are replaced by a further call, so a
 * service tracks only the field made last.
 */
#include "app/foundation/widget/SeachUIService.h"

#include "app/foundation/widget/LineEdit.h"

#include <QAction>
#include <QFont>
#include <QIcon>
#include <QMouseEvent>
#include <QStyle>

const char* const SeachUIService::SearchIconPath = ":/apppic/apppic/seachIcon.png";

// The receiver is also the parent, so it deletes this object.
SeachUIService::SeachUIService(QObject* receiver) : QObject(receiver), receiver(receiver) {}

QFont SeachUIService::fieldFont() {
    QFont font;
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    return font;
}

LineEdit* SeachUIService::makeFileSeachLineEdit(QSize size, QString placeholder,
                                                const char* searchSlot, const char* clearSlot,
                                                const QFont& font, QWidget* parent) {
    auto* edit = new LineEdit(font, parent);
    edit->setFixedSize(size);
    edit->setPlaceholderText(placeholder);
    edit->setAlignment(Qt::AlignLeft);
    edit->setAttribute(Qt::WA_MacShowFocusRect, false);

    // Its icon comes from the style's icon theme lookup, a cost of the start
    // that waits until the field first holds text.
    clearAction = new QAction(edit);
    edit->addAction(clearAction, QLineEdit::TrailingPosition);
    clearAction->setVisible(false);

    searchAction = new QAction(QIcon(SearchIconPath), QString(), edit);
    edit->addAction(searchAction, QLineEdit::LeadingPosition);

    // Slots named by text are looked up at run time: a misspelt one compiles and only logs a
    // warning.
    if (receiver && clearSlot) connect(clearAction, SIGNAL(triggered()), receiver, clearSlot);
    if (receiver && searchSlot) {
        connect(searchAction, SIGNAL(triggered()), receiver, searchSlot);
        connect(edit, SIGNAL(returnPressed()), receiver, searchSlot);
    }
    // textChanged also follows setText, so text set by code shows the clear action too.
    connect(edit, &QLineEdit::textChanged, this, &SeachUIService::seachLineEditTextChanged);
    connect(edit, &LineEdit::mousePress, this, &SeachUIService::seachInputMousePressIn);

    edit->setFocusPolicy(Qt::StrongFocus);
    edit->clearFocus();
    return edit;
}

void SeachUIService::seachLineEditTextChanged(QString text) {
    if (!clearAction) return;
    // A null icon marks the first text; the action's parent is the field, whose style supplies the
    // icon.
    if (!text.isEmpty() && clearAction->icon().isNull()) {
        if (auto* edit = qobject_cast<QWidget*>(clearAction->parent()))
            clearAction->setIcon(edit->style()->standardIcon(QStyle::SP_LineEditClearButton));
    }
    clearAction->setVisible(!text.isEmpty());
}

void SeachUIService::seachInputMousePressIn(QMouseEvent*) {}
