#pragma once

#include "reader/engine/layout/ElementArea.h"

#include <QObject>
#include <QPoint>
#include <QSize>

class Button;
class CurrentStress;
class QDialog;
class QWidget;
class ReaderWidget;
class Stress;
struct ReadAreaConfig;

// The pop-up over a selected picture of the book: write a note on it, copy it
// to the clipboard, or delete its stored note. Built at the first showing.
class ImageSelectMenuUIService : public QObject {
    Q_OBJECT
public:
    ImageSelectMenuUIService(ReaderWidget* window, CurrentStress* current, QString fontName);
    ~ImageSelectMenuUIService() override;

    // Left of the window's right edge; above the point near the bottom.
    static QPoint place(QPoint point, QSize window, const ReadAreaConfig& area);

    // The engine hands in the picture's stored mark, or a new one for it
    // (which the window then owns until it is stored).
    void showImageSelectMenu(ElementArea* area, Stress* stress, QPoint point);
    void hideImageSelectMenu();

    QDialog* menu() const { return frame; }
    Button* button(const QString& key) const;

private slots:
    void imageHandler();

private:
    void build(QPoint at);
    void noteAction();
    void copyAction();
    void deleteAction();

    ReaderWidget* window;
    CurrentStress* current;
    QString fontName;
    QDialog* frame = nullptr;
    QWidget* content = nullptr;
    Button* deleteButton = nullptr;
    // A copy: the engine's area belongs to its page.
    ElementArea area;
    Stress* stress = nullptr;
};
