#pragma once

#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

// Every box and dialog that waits for the user goes through the presenter:
// information and question boxes, the file dialogs, and dialogs the caller
// has built (the message box, the upgrade dialog). The shell installs one
// that shows Qt's dialogs; tests install one that answers at once. Texts
// from outside (server messages, file names) are shown as plain text.
class Presenter {
public:
    virtual ~Presenter() = default;

    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    // True for "yes".
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    // The chosen files; empty when cancelled.
    virtual QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                      const QString& filter) = 0;
    // The chosen file; empty when cancelled.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& path,
                                 const QString& filter) = 0;
    // Runs the dialog modally and returns its result code; the caller keeps it.
    virtual int run(QDialog* dialog) = 0;

    // The installed presenter (not owned); null until one is installed.
    static Presenter* current();
    static void install(Presenter* presenter);
};
