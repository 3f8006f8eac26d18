#pragma once

#include <QFont>
#include <QString>

class LineEdit;
class QDialog;
class QLabel;
class QWidget;

// Pieces the sign-in and registration dialogs share: the close strip, the
// 70-pixel white rows and their icon, label and input.
class AccountDialogParts {
public:
    // Style of both dialogs.
    static const QString DialogStyle;
    // Field labels and inputs.
    static const QString FieldStyle;

    // A font of the family at a pixel size.
    static QFont font(const QString& family, int pixelSize, int weight = QFont::Normal);
    // A strip 60 pixels high whose close button (right, and top when asked)
    // accepts the dialog.
    static QWidget* makeCloseStrip(QDialog* dialog, int width, bool closeAtTop);
    // A white row 70 pixels high, with a line under it when asked.
    static QWidget* makeRow(bool bottomLine);
    static QLabel* makeIcon(const QString& picture);
    static QLabel* makeLabel(const QString& text, const QFont& font, Qt::Alignment alignment);
    // Right-aligned; password dots when asked.
    static LineEdit* makeEdit(const QString& placeholder, const QFont& font, bool password);
};
