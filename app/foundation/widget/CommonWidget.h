#pragma once

#include <QWidget>

class QEvent;
class QResizeEvent;

// A plain widget that paints its style sheet (background, border, radius)
// and reports entering and resizing as signals.
class CommonWidget : public QWidget {
    Q_OBJECT
public:
    explicit CommonWidget(QWidget* parent = nullptr);

    // The signal below would hide these otherwise.
    using QWidget::resize;

signals:
    void enter(QEvent* event);
    void resize(QResizeEvent* event);

protected:
    void enterEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
};
