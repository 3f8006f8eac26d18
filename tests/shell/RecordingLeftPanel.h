/*
 * Stands in for the left panel when the hub is under test: a call appends one entry to a list the
 * test owns, and the selection queries answer from public fields. A case can preset those fields,
 * or the hub changes two of them through the setters, so later queries agree with what it set.
 */
#pragma once

#include "shell/left/LeftPanel.h"
#include "tests/shell/PanelCallLog.h"

#include <QSplitter>
#include <QStringList>
#include <QVariant>
#include <QWidget>

// A left panel that records each call as "left.<operation>" into a shared
// log and answers the selection queries from its fields.
class RecordingLeftPanel : public LeftPanel {
public:
    explicit RecordingLeftPanel(QStringList* log) : log(log) {}

    int defaultCategoryId = -2;
    bool recentSelected = false;
    bool defaultSelected = false;
    int currentCategoryId = 7;

    // The comma operator writes the log entry first and then yields the widget, whose parent, the
    // splitter, owns it.
    QWidget* initLeftWidget(QSplitter* splitter) override { return add("initLeftWidget"), new QWidget(splitter); }
    void updateTheme() override { add("updateTheme"); }
    void clear() override { add("clear"); }
    void toUnLoginUI() override { add("toUnLoginUI"); }
    void toLoginUI() override { add("toLoginUI"); }
    void updateUserStoreInfo() override { add("updateUserStoreInfo"); }
    void updateUserMember() override { add("updateUserMember"); }
    void clearCategoryUI() override { add("clearCategoryUI"); }
    void initCategoryUI() override { add("initCategoryUI"); }
    void setRecentReadSelected(bool selected) override {
        // The argument becomes part of the entry, for example "left.setRecentReadSelected(true)".
        add("setRecentReadSelected", selected);
        recentSelected = selected;
    }
    void setDefaultCategorySelected(bool selected) override {
        add("setDefaultCategorySelected", selected);
        defaultSelected = selected;
    }
    // Reads by the hub are logged too, so an expected call sequence has to include them.
    int getDefautCategoryId() const override { return add("getDefautCategoryId"), defaultCategoryId; }
    bool recentReadISSelected() const override { return add("recentReadISSelected"), recentSelected; }
    bool defaultCategoryISSelected() const override { return add("defaultCategoryISSelected"), defaultSelected; }
    int getCurrentCategoryId() const override { return add("getCurrentCategoryId"), currentCategoryId; }

private:
    // Const so that the const queries can log: the list changes, the pointer to it does not.
    void add(const char* name, const QVariant& argument = {}) const { logPanelCall(log, "left", name, argument); }

    QStringList* log;
};
