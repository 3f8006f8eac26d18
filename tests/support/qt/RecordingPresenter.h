#pragma once

#include "hub/Presenter.h"

#include <QStringList>

#include <functional>

// A presenter that never blocks: it records what would have been shown and
// answers from its fields. Installed while it exists, the one before it
// afterwards.
class RecordingPresenter : public Presenter {
public:
    struct Shown {
        QString kind;  // "information", "question", "open", "save", "dialog"
        QString title;
        QString text;  // for a dialog: the texts of its labels, one a line
        QString filter;  // for a file dialog: its type list
    };

    RecordingPresenter();
    ~RecordingPresenter() override;

    void information(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& path,
                         const QString& filter) override;
    // Records the dialog, then hands it to onDialog (which may click its
    // buttons) and returns that result, or QDialog::Rejected without one.
    int run(QDialog* dialog) override;

    QList<Shown> shown;
    bool answerYes = true;
    QStringList openAnswer;
    QString saveAnswer;
    std::function<int(QDialog*)> onDialog;

private:
    Presenter* previous;
};
