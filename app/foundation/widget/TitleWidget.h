#pragma once

#include <QPoint>
#include <QWidget>

class QMouseEvent;

// A window's title bar. A double click is reported (and not passed on); a
// drag with the left button is reported as the pointer's global motion since
// the last report, while press and move still travel on to the window.
class TitleWidget : public QWidget {
    Q_OBJECT
public:
    explicit TitleWidget(QWidget* parent = nullptr);

signals:
    void doubleClickEvent(QMouseEvent* event);
    void drag(int dx, int dy);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint dragPos;
};
