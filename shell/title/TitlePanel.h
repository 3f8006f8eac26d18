#pragma once

#include <QList>

#include <functional>

class QWidget;

// What the main-window hub asks of the title bar: its widget, its
// signed-out form and the message indicator. The hub owns it; tests give it
// a recording one.
class TitlePanel {
public:
    virtual ~TitlePanel() = default;

    // Builds the title bar's widget in parent (the hub places it there).
    virtual QWidget* initTitleWidget(QWidget* parent) = 0;
    virtual void updateTheme() = 0;
    virtual void toUnLogin() = 0;
    // Shows the indicator of a message for the user.
    virtual void showMessage() = 0;
    // The ids of the open books, whose parse caches a cache clear keeps.
    virtual void setOpenBookIds(std::function<QList<long long>()> source) = 0;
};
