#pragma once

#include <QTreeWidget>

class QEvent;

// The catalog's tree; mouse entry is reported so the panel can reset the cursor.
class CatalogWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit CatalogWidget(QWidget* parent = nullptr);

    // The options the view paints a row from, before its rect and state.
    QStyleOptionViewItem rowOptions() const { return viewOptions(); }

signals:
    void enter(QEvent* event);

protected:
    void enterEvent(QEvent* event) override;
    // After a scroll the toolkit moves the hover to the row now under the
    // pointer, asking the window system where the pointer is: a round trip
    // to the X server each time a turn into another chapter scrolls the list
    // to its entry. Only a pointer over the list can be over a row.
    void verticalScrollbarValueChanged(int value) override;
    void horizontalScrollbarValueChanged(int value) override;
};
