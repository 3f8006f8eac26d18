#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QEvent;
class QMenu;
class QMouseEvent;

// A plain widget that reports the mouse as signals carrying its ids (the
// events are not passed on) and owns a context menu for pop-up actions.
class Widget : public QWidget {
    Q_OBJECT
public:
    explicit Widget(QWidget* parent = nullptr);
    explicit Widget(qint64 id, QWidget* parent = nullptr);
    explicit Widget(QString name, QWidget* parent = nullptr);

    QString getName() const { return name; }
    qint64 getId() const { return id; }
    // Made at its first use: a menu is a window of its own, polished with the
    // widget's window at its first show whether it ever pops up or not.
    QMenu* getMenu();

    void addPopAction(QAction* action);
    void setPopActionStyle(QString style);

signals:
    void enter(QString name, qint64 id, QWidget* widget, QEvent* event);
    void leave(QString name, qint64 id, QWidget* widget, QEvent* event);
    void mousePress(QString name, qint64 id, QWidget* widget, QMouseEvent* event);
    void doubleClick(QString name, qint64 id, QWidget* widget, QMouseEvent* event);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QString name;
    qint64 id = 0;
    QMenu* menu = nullptr;
};
