#pragma once

#include <QLabel>
#include <QString>

class QEvent;
class QMouseEvent;

// A label that reports the mouse as signals carrying its ids, so one slot can
// serve many rows. Presses and double clicks stay with the label: they are not
// passed on, so selectable text does not start a selection and the parent
// never sees the press.
class LabelWidget : public QLabel {
    Q_OBJECT
public:
    explicit LabelWidget(qint64 id, QWidget* parent = nullptr);
    explicit LabelWidget(QString name, QWidget* parent = nullptr);

    QString getName() const { return name; }
    qint64 getId() const { return id; }

signals:
    void enter(QString name, qint64 id, QWidget* widget, QEvent* event);
    void leave(QString name, qint64 id, QWidget* widget, QEvent* event);
    void mousePress(QString name, qint64 id, QWidget* widget, QMouseEvent* event);
    void doubleClick(qint64 id, QWidget* widget, QMouseEvent* event);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QString name;
    qint64 id = 0;
};
