#pragma once

#include <QTreeWidget>

class QEvent;

// The catalog's tree; mouse entry is reported so the panel can reset the cursor.
class CatalogWidget : public QTreeWidget {
    Q_OBJECT
public:
    explicit CatalogWidget(QWidget* parent = nullptr);

signals:
    void enter(QEvent* event);

protected:
    void enterEvent(QEvent* event) override;
};
