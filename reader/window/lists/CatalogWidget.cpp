#include "reader/window/lists/CatalogWidget.h"

CatalogWidget::CatalogWidget(QWidget* parent) : QTreeWidget(parent) {}

void CatalogWidget::enterEvent(QEvent* event) { emit enter(event); }

// The tree's items never fetch more, so only the hover is left out.
void CatalogWidget::verticalScrollbarValueChanged(int value)
{
    if (viewport()->underMouse()) {
        QTreeWidget::verticalScrollbarValueChanged(value);
    }
}

void CatalogWidget::horizontalScrollbarValueChanged(int value)
{
    if (viewport()->underMouse()) {
        QTreeWidget::horizontalScrollbarValueChanged(value);
    }
}
