#include "reader/window/lists/CatalogWidget.h"

CatalogWidget::CatalogWidget(QWidget* parent) : QTreeWidget(parent) {}

void CatalogWidget::enterEvent(QEvent* event) { emit enter(event); }
