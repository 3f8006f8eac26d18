#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class Dialog;
class FileEntity;
class HintService;
class QLabel;
class QSplitter;
class QTableWidget;
class QTableWidgetItem;
class QWidget;
class ReaderHandler;

// The font panel of the reading window: the user's own font files above, the
// system's fonts below. A choice goes into the reading settings and the page
// repaints; nothing is laid out again. A user font is taken only from a file
// inside the library folder that loaded; each file loads once per run.
class TypeFacePanelService : public QObject {
    Q_OBJECT
public:
    static constexpr const char* NotDownloadedHint = "字体文件还没有下载 !";

    // host: the reading dialog; readerWidget sets the panel's height.
    TypeFacePanelService(ReaderHandler* handler, QWidget* host, QWidget* readerWidget, HintService* hint,
                         QObject* eventFilter);
    ~TypeFacePanelService() override;

    // Opens the panel at (x, y) of the host; built at the first opening,
    // placed and sized anew at every one.
    void showTypeFaceSettingPanel(int x, int y);
    void hideTypeFaceSettingPanel();
    // The user's font items (owned from now on) and the folder their paths
    // are relative to; refills the table when the panel exists.
    void setUserFonts(QList<FileEntity*> fonts, QString libraryFolder);
    void makeUserTypeFaceTableItem();
    void clearUserTypeFaceTableItem();
    void updateTheme();

    Dialog* panel() const { return panelDialog; }
    QTableWidget* userTable() const { return userFontTable; }
    QTableWidget* systemTable() const { return systemFontTable; }
    QLabel* hintLabel() const { return fontHint; }
    const QList<FileEntity*>& userFonts() const { return fonts; }

public slots:
    void userTypeFontCellPressed(int row, int column);
    void typeFaceChoose(QTableWidgetItem* item);

private:
    void build(int x, int y);
    // The family of a user font file inside the library folder, loaded once;
    // empty when the file is elsewhere or holds no font.
    QString loadUserFont(const FileEntity& font);
    static void setUpTable(QTableWidget* table);
    static int rowsFor(int entries) { return entries / 2 + entries % 2; }

    ReaderHandler* handler;
    QWidget* host;
    QWidget* readerWidget;
    HintService* hint;
    QObject* eventFilter;
    QList<FileEntity*> fonts;
    QString libraryFolder;
    Dialog* panelDialog = nullptr;
    QTableWidget* userFontTable = nullptr;
    QTableWidget* systemFontTable = nullptr;
    QWidget* fontFrame = nullptr;
    QLabel* userTitle = nullptr;
    QLabel* fontHint = nullptr;
    QLabel* systemTitle = nullptr;
    QSplitter* splitter = nullptr;
};
