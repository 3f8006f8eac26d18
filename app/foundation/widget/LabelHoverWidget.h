#pragma once

#include <QLabel>
#include <QString>

class QEvent;

// A label that reports the pointer entering and leaving it with its ids;
// presses and double clicks behave as for any label.
class LabelHoverWidget : public QLabel {
    Q_OBJECT
public:
    explicit LabelHoverWidget(qint64 id, QWidget* parent = nullptr);
    explicit LabelHoverWidget(QString name, QWidget* parent = nullptr);

    QString getName() const { return name; }
    qint64 getId() const { return id; }

signals:
    void enter(QString name, qint64 id, QWidget* widget, QEvent* event);
    void leave(QString name, qint64 id, QWidget* widget, QEvent* event);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString name;
    qint64 id = 0;
};
