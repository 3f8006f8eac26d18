#pragma once

#include <QSize>
#include <QString>

class QDialog;
class QLayout;

// Holds a small frameless dialog built around a layout; deletes it with itself.
class FunctionDialog {
public:
    FunctionDialog() = default;
    ~FunctionDialog();
    FunctionDialog(const FunctionDialog&) = delete;
    FunctionDialog& operator=(const FunctionDialog&) = delete;

    // Builds the dialog around content with the style rule; fixedSize may be
    // null. On Windows the dialog is translucent and an inner widget with a
    // drop shadow carries the content. A second call replaces the dialog.
    void make(QLayout* content, QString style, QSize* fixedSize);
    // Runs the dialog modally; true when it was accepted.
    bool exec();
    void show();
    QDialog* getDialog() const { return dialog; }

private:
    QDialog* dialog = nullptr;
};
