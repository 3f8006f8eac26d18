#pragma once

#include <QDialog>

// A dialog that swallows presses, moves and releases on its own area: they
// reach neither QDialog nor the parent.
class NOMouseDialog : public QDialog {
    Q_OBJECT
public:
    explicit NOMouseDialog(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
