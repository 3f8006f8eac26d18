#pragma once

class QSplitter;
class QWidget;

// What the main-window hub asks of the left panel (user block, entries and
// category tree): its widget, its two presentations, the redraws after a
// sync and the selection it reports. The hub owns it; tests give it a
// recording one.
class LeftPanel {
public:
    virtual ~LeftPanel() = default;

    // Builds the panel's widget inside the splitter (its parent).
    virtual QWidget* initLeftWidget(QSplitter* splitter) = 0;
    virtual void updateTheme() = 0;
    virtual void clear() = 0;
    virtual void toUnLoginUI() = 0;
    virtual void toLoginUI() = 0;
    virtual void updateUserStoreInfo() = 0;
    virtual void updateUserMember() = 0;
    virtual void clearCategoryUI() = 0;
    virtual void initCategoryUI() = 0;
    virtual void setRecentReadSelected(bool selected) = 0;
    virtual void setDefaultCategorySelected(bool selected) = 0;
    virtual int getDefautCategoryId() const = 0;
    virtual bool recentReadISSelected() const = 0;
    virtual bool defaultCategoryISSelected() const = 0;
    // Negative when no category is selected.
    virtual int getCurrentCategoryId() const = 0;
};
