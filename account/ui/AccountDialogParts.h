#pragma once

#include <QFont>
#include <QSize>
#include <QString>

#include <initializer_list>

class LineEdit;
class QDialog;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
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
    // Makes the dialog frameless at the size in the dialogs' style, with a
    // grid (margins 1, 1, 1, 0; columns 1 : 5 : 1; the given row stretches)
    // holding the close strip in row 0 and, in row 2, column 1, a white panel
    // of the width whose vertical layout (spacing 0) it returns.
    static QVBoxLayout* makeFrame(QDialog* dialog, QSize size, bool closeAtTop, int panelWidth, int panelTopMargin,
                                  Qt::Alignment panelAlignment, std::initializer_list<int> rowStretches);
    // A white row 70 pixels high, with a line under it when asked.
    static QWidget* makeRow(bool bottomLine);
    // A row of icon, label and input added to rows; its layout, for more.
    static QHBoxLayout* addFieldRow(QVBoxLayout* rows, const QString& icon, const QString& label,
                                    Qt::Alignment labelAlignment, LineEdit* edit, const QFont& font, bool bottomLine);
    static QLabel* makeIcon(const QString& picture);
    static QLabel* makeLabel(const QString& text, const QFont& font, Qt::Alignment alignment);
    // Right-aligned; password dots when asked.
    static LineEdit* makeEdit(const QString& placeholder, const QFont& font, bool password);
};
