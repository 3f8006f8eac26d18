#pragma once

#include <QFont>
#include <QObject>
#include <QSize>
#include <QString>

class LineEdit;
class QAction;
class QMouseEvent;

// Builds the search field: a leading search icon and the Return key call the
// receiver's search slot, a trailing clear action (shown only while the field
// holds text) calls its clear slot.
class SeachUIService : public QObject {
    Q_OBJECT
public:
    explicit SeachUIService(QObject* receiver);

    // Slots are given in SLOT() form; a null slot is left unconnected. The
    // field is made in its font: a font set afterwards would have the empty
    // text laid out (and its face looked up) twice. Made in the parent it
    // goes in: moved into a styled one with its sheet, it would be restyled.
    LineEdit* makeFileSeachLineEdit(QSize size, QString placeholder, const char* searchSlot,
                                    const char* clearSlot, const QFont& font = fieldFont(),
                                    QWidget* parent = nullptr);

    // The default font of the field: 11 pixels, normal weight.
    static QFont fieldFont();

    QAction* getClearAction() const { return clearAction; }
    QAction* getSearchAction() const { return searchAction; }

    static const char* const SearchIconPath;

public slots:
    void seachLineEditTextChanged(QString text);
    void seachInputMousePressIn(QMouseEvent* event);

private:
    QObject* receiver;
    QAction* clearAction = nullptr;
    QAction* searchAction = nullptr;
};
