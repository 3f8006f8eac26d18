#include "shell/start/QtPresenter.h"

#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace {
// A message box left to itself renders text that looks like markup; the
// texts shown here may come from a server or a file name.
int plainBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
             QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    return box.exec();
}
}  // namespace

void QtPresenter::information(QWidget* parent, const QString& title, const QString& text) {
    plainBox(parent, QMessageBox::Information, title, text, QMessageBox::Ok);
}

bool QtPresenter::question(QWidget* parent, const QString& title, const QString& text) {
    return plainBox(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

QStringList QtPresenter::openFileNames(QWidget* parent, const QString& caption, const QString& folder,
                                       const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, folder, filter);
}

QString QtPresenter::saveFileName(QWidget* parent, const QString& caption, const QString& path,
                                  const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

int QtPresenter::run(QDialog* dialog) { return dialog->exec(); }
