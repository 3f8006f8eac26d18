/*
 * Takes the place of the current presenter on construction and puts it back on destruction, so
 * nested ones must end in reverse order. In between, each request is logged in `shown` and
 * answered from the fields.
 */
#include "tests/support/qt/RecordingPresenter.h"

#include <QDialog>
#include <QLabel>

RecordingPresenter::RecordingPresenter() : previous(Presenter::current()) { Presenter::install(this); }

RecordingPresenter::~RecordingPresenter() { Presenter::install(previous); }

void RecordingPresenter::information(QWidget*, const QString& title, const QString& text) {
    shown.append({QStringLiteral("information"), title, text, {}});
}

bool RecordingPresenter::question(QWidget*, const QString& title, const QString& text) {
    shown.append({QStringLiteral("question"), title, text, {}});
    return answerYes;
}

QStringList RecordingPresenter::openFileNames(QWidget*, const QString& caption, const QString& folder,
                                              const QString& filter) {
    // The start folder goes into the `text` field, as the proposed path does for a save.
    shown.append({QStringLiteral("open"), caption, folder, filter});
    return openAnswer;
}

QString RecordingPresenter::saveFileName(QWidget*, const QString& caption, const QString& path,
                                        const QString& filter) {
    shown.append({QStringLiteral("save"), caption, path, filter});
    return saveAnswer;
}

int RecordingPresenter::run(QDialog* dialog) {
    QStringList texts;
    // The search goes through nested children too, so labels inside group boxes or pages are
    // included.
    for (const QLabel* label : dialog->findChildren<QLabel*>()) texts.append(label->text());
    shown.append({QStringLiteral("dialog"), dialog->windowTitle(), texts.join(QLatin1Char('\n')), {}});
    // The entry was made before this, so it keeps the label texts as they were before onDialog
    // changed anything.
    return onDialog ? onDialog(dialog) : QDialog::Rejected;
}
