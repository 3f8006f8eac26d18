#pragma once

#include <QObject>
#include <QString>

class QLabel;
class QWidget;
class ReaderHandler;

// The small title bar of the window's pop-up panels: the title between two
// stretches and a close button that closes the owner (left of the title on
// macOS, right of it elsewhere).
class TitleWidgetService : public QObject {
    Q_OBJECT
public:
    TitleWidgetService(ReaderHandler* handler, QWidget* owner);
    // The bar, without parent, of fixed height.
    QWidget* makeTitle(QString text, int height);
    void updateTheme();

private:
    ReaderHandler* handler;
    QWidget* owner;
    QWidget* bar = nullptr;
    QLabel* label = nullptr;
};
