#pragma once

#include "app/foundation/record/FileEntity.h"

#include <QObject>
#include <QPointer>
#include <QString>

class Button;
class MainWindowHandler;
class QLabel;
class QWidget;
class TextEdit;

// The rename popup that a double-click on a tile's name opens over the grid:
// a text field with the name, OK and Cancel. OK with a new name gives the
// item and the label the name and asks the hub to save it; the server's
// refusal is the shelf's to undo.
class FileNameEidtService : public QObject {
    Q_OBJECT
public:
    // The popup floats over `parentWidget` (the shelf's grid).
    FileNameEidtService(MainWindowHandler* hub, QWidget* parentWidget, QObject* parent = nullptr);

    // Opens over the label's tile for the signed-in shelf's item of the id,
    // the popup made the first time; nothing opens for an id that is not there
    // (a guest item, say).
    void show(QLabel* nameLabel, long long bookId);

    // Null until the first show.
    QWidget* popup() const { return popupWidget; }
    TextEdit* textEdit() const { return edit; }
    Button* okButton() const { return ok; }
    Button* cancelButton() const { return cancel; }
    FileEntity* editedItem() const { return entity; }
    // The name the item had before the popup last renamed it; a null string
    // when the popup did not rename it last.
    QString previousName(const FileEntity* item) const;

public slots:
    void hide();
    void sureModify();

private:
    void build();

    QPointer<FileEntity> entity;
    QPointer<FileEntity> renamed;
    QString nameBefore;
    QWidget* popupWidget = nullptr;
    QWidget* buttonRow = nullptr;
    Button* ok = nullptr;
    Button* cancel = nullptr;
    QPointer<QLabel> label;
    TextEdit* edit = nullptr;
    QWidget* parentWidget;
    MainWindowHandler* hub;
};
