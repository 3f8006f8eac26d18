#include "reader/window/lists/CatalogWidget.h"

CatalogWidget::CatalogWidget() : QTreeWidget(nullptr) {}

void CatalogWidget::enterEvent(QEvent* event) { emit enter(event); }
