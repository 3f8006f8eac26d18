#pragma once

#include "app/foundation/widget/IconButton.h"
#include "reader/engine/page/PageIndexService.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>

#include <utility>
#include <vector>

class Button;
class ConfigCoreService;
class Dialog;
class PageStyle;
class QFont;
class QWidget;
class ReaderHandler;

// The reading-preferences panel: text size, page mode, line spacing and
// theme, in four rows of buttons at the window's right edge. Every change goes
// into the reading settings, then re-lays out the book or restyles the window.
// The changes work without the panel: the window's shortcuts call them too.
class WordSettingUIService : public QObject {
    Q_OBJECT
public:
    // The text size moves by one pixel within these bounds.
    static constexpr int SmallestTextSize = 10;
    static constexpr int LargestTextSize = 35;

    WordSettingUIService(ReaderHandler* handler, QWidget* readerWidget, QWidget* host, QObject* parent = nullptr);
    ~WordSettingUIService() override;

    // Takes the theme names in theme order.
    void init();
    // Opens the panel at (x, y) of the host, size.height() - 20 high; built at
    // the first opening, placed and sized anew at every one.
    void showWordSettingPanel(int x, int y, QSize size, PageStyle* style);
    void hideWordSettingPanel();
    void updateTheme(PageStyle* style);

    // "add" or "dec".
    void textSize(QString name);
    // "more", "middle" or "less".
    void setLineSpace(QString name);
    void setTheme(QString name);

    void updatePageStyle(PageIndexService::PageNum mode);
    void updateTextSizeSwitchStyle();
    void makeLineSpaceStyle();
    void updateSwitchThemeButton(QString name);

    Dialog* panel() const { return panelDialog; }
    const QList<QString>& themeNames() const { return themes; }
    const std::vector<Button*>& themeButtons() const { return themeButtonList; }
    IconButton lineSpaceButton(const QString& name) const { return lineSpaceButtons.value(name); }
    IconButton largerButton() const { return larger; }
    IconButton smallerButton() const { return smaller; }
    IconButton singleButton() const { return single; }
    IconButton doubleButton() const { return twoPages; }
    // The picture a label was last given, for a look at the chosen buttons.
    static QString shownPicture(const IconButton& button);

public slots:
    void textSizeSwitch();
    void singlePage();
    void doublePage();
    void selectedLineSpace();
    void updateLineSpace();
    void switchTheme();
    void updateSwitchTheme();

private:
    using Slot = void (WordSettingUIService::*)();
    // A row of buttons, each calling its slot; a spacing of -1 leaves the
    // row's height free and the layout's spacing as it is.
    QWidget* makeButtonRow(const std::vector<std::pair<IconButton, Slot>>& buttons, int spacing);
    QString themeId() const;
    QWidget* makeTextSizeSwitchWidget();
    QWidget* makePageNumSwitch();
    QWidget* makeLineSpace();
    QWidget* makeSwitchThemeButton();
    IconButton makeRowButton(const QString& path, const QString& name);
    void showPicture(const IconButton& button, const QString& path);
    QString rowStyle(const PageStyle& style) const;
    void setPageMode(PageIndexService::PageNum mode);

    ReaderHandler* handler;
    QWidget* readerWidget;
    QWidget* host;
    Dialog* panelDialog = nullptr;
    ConfigCoreService* settings = nullptr;
    std::vector<Button*> themeButtonList;
    QList<QString> themes;
    QMap<QString, IconButton> lineSpaceButtons;
    IconButton larger;
    IconButton smaller;
    IconButton single;
    IconButton twoPages;
    QWidget* innerFrame = nullptr;
    QWidget* textSizeRow = nullptr;
    QWidget* pageRow = nullptr;
    QWidget* lineSpaceRow = nullptr;
    QWidget* themeRow = nullptr;
    QString buttonStyle;
    QString labelStyle;
};
