#pragma once

#include "hub/Presenter.h"

// The presenter of the running application: Qt's message boxes and file
// dialogs, and QDialog::exec for built dialogs.
class QtPresenter : public Presenter {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    QStringList openFileNames(QWidget* parent, const QString& caption, const QString& folder,
                              const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& path,
                         const QString& filter) override;
    int run(QDialog* dialog) override;
};
