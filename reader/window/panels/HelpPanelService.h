#pragma once

#include "reader/window/panels/HelpEntity.h"

#include <QList>
#include <QObject>

class QDialog;
class QLabel;
class QScrollArea;
class QTableWidget;
class QWidget;
class ReaderHandler;
class TitleWidgetService;

// The help window of a reading window: numbered questions and answers about
// the reader, some with pictures, and the table of its keyboard shortcuts.
// Built and styled at the first opening, reused afterwards; placed anew at
// every opening so it stays inside the reading dialog.
class HelpPanelService : public QObject {
    Q_OBJECT
public:
    static constexpr int Width = 840;
    static constexpr int Height = 850;

    HelpPanelService(ReaderHandler* handler, QWidget* host);
    ~HelpPanelService() override;

    void showHelpPanel();
    void hideHelpPanel();
    void make();
    void updateTheme();
    void makeHelpEntitys();

    QDialog* window() const { return helpWindow; }
    QScrollArea* scrollArea() const { return scroll; }
    QTableWidget* shortcutTable() const { return table; }
    const QList<HelpEntity>& entries() const { return helpEntries; }

private:
    void place();

    bool built = false;
    ReaderHandler* handler;
    QWidget* host;
    QDialog* helpWindow = nullptr;
    QWidget* shadowFrame = nullptr;
    TitleWidgetService* helpTitle = nullptr;
    QScrollArea* scroll = nullptr;
    QTableWidget* table = nullptr;
    QList<HelpEntity> helpEntries;
};
