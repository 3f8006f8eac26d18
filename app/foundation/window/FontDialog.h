#pragma once

#include <QFont>
#include <QFontDialog>

// A font dialog that reports each font change of its own as the current font.
class FontDialog : public QFontDialog {
    Q_OBJECT
public:
    explicit FontDialog(QWidget* parent = nullptr);

signals:
    void fontChange(QFont font);

protected:
    void changeEvent(QEvent* event) override;
};
