/*
 * Stands in for the title bar when the hub is under test, logging the calls that change its look
 * and keeping the callback that supplies the open books' ids.
 */
#pragma once

#include "shell/title/TitlePanel.h"

#include <QStringList>
#include <QWidget>

// A title bar that records each call as "title.<operation>" into a shared log.
class RecordingTitleBar : public TitlePanel {
public:
    explicit RecordingTitleBar(QStringList* log) : log(log) {}

    QWidget* initTitleWidget(QWidget* parent) override {
        log->append(QStringLiteral("title.initTitleWidget"));
        auto* widget = new QWidget(parent);
        // A fixed height gives the empty widget a definite size in the window's layout.
        widget->setFixedHeight(50);
        return widget;
    }
    void updateTheme() override { log->append(QStringLiteral("title.updateTheme")); }
    void toUnLogin() override { log->append(QStringLiteral("title.toUnLogin")); }
    void showMessage() override { log->append(QStringLiteral("title.showMessage")); }
    // Stored without a log entry; a case can call openBookIds itself.
    void setOpenBookIds(std::function<QList<long long>()> source) override { openBookIds = std::move(source); }

    std::function<QList<long long>()> openBookIds;

private:
    QStringList* log;
};
