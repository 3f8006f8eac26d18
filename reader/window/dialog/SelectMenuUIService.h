#pragma once

#include <QMap>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

class Button;
class CurrentStress;
class Dialog;
class NoteDialogUIService;
class PageStyle;
class QHBoxLayout;
class QWidget;
class ReaderWidget;
class Stress;
struct ReadAreaConfig;

// The pop-up over a selection or a stored mark: ten actions above (open as a
// web address, highlight, underline, wave line, note, translate, search in
// the book, search on the web, delete, menu mode) and a swatch per colour of
// the theme below. A fresh selection's mark is stored when the menu goes
// after an action or a colour gave it a type; a stored mark is written again
// whenever an action or a colour changes it. Built at the first showing.
class SelectMenuUIService : public QObject {
    Q_OBJECT
public:
    static const QStringList ActionKeys;
    static constexpr int Width = 380;
    static constexpr int Height = 72;

    SelectMenuUIService(ReaderWidget* window, CurrentStress* current, NoteDialogUIService* noteDialog,
                        QString fontName);
    ~SelectMenuUIService() override;

    // Where the menu goes for a point: to the left of the window's and the
    // pages' right edge, above the point when it is near the bottom.
    static QPoint place(QPoint point, QSize window, const ReadAreaConfig& area, bool doublePage);

    void showSelectMenu(Stress* stress, bool showOpen, QPoint point);
    // Hides the menu and stores the current mark when that is due.
    void hideSelectMenu();
    bool isShowSelectMenu() const;
    // Closes every registered pop-up without storing the current mark.
    void closeSelectMenu();

    // For the tests and the theme pass.
    Dialog* menu() const { return frame; }
    Button* actionButton(const QString& key) const { return buttons.value(key, nullptr); }
    const std::vector<QWidget*>& swatches() const { return swatchList; }
    const QString& chosenStyle() const { return chosenButtonStyle; }

signals:
    // "搜索": the marked text is to be searched in the book.
    void searchInBook(QString text);

private slots:
    void textHandler();
    void selectColorHandler();

private:
    void build(QPoint at, bool showOpen);
    void markActions(int stressType);
    void markSwatches(const QString& background);
    void styleButtons();
    void typeAction(Stress* mark, int type);
    void noteAction(Stress* mark);
    void translateAction(Stress* mark);
    void cancelAction(Stress* mark);
    void openAction(Stress* mark);
    void switchAction(Button* button);
    bool isGuest() const;
    bool isHeld(Stress* mark) const;
    void clearSelection();
    void showUnLongMessage(const QString& message);

    ReaderWidget* window;
    CurrentStress* current;
    NoteDialogUIService* noteDialog;
    QString fontName;
    bool hold = false;
    Dialog* frame = nullptr;
    QWidget* content = nullptr;
    Button* openButton = nullptr;
    QMap<QString, Button*> buttons;
    std::vector<QWidget*> swatchList;
    QString normalButtonStyle;
    QString chosenButtonStyle;
};
