#pragma once

#include <QColor>
#include <QFont>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

class PageStyle;

// Draws a row of the note list: the marked text, shortened to about three
// lines, above the note or the invitation to write one, in the theme's
// colours; the row under the mouse in the list's hover colours. Only the rows
// on screen are drawn, so a book with a thousand marks lists them at once. It
// also places the note editor over the note part of its row.
class NoteRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int QuoteHeight = 70;
    static constexpr int NoteHeight = 75;
    static constexpr int RowHeight = QuoteHeight + NoteHeight;

    NoteRowDelegate(const QString& fontFamily, QObject* parent = nullptr);

    void setTheme(const PageStyle& style);
    // The row whose note is being edited shows no hover look.
    void setEditedRow(const QModelIndex& index) { edited = index; }

    // The marked text as a row of a list this wide shows it.
    QString shownQuote(const QString& quote, int listWidth) const;
    // The font of a row's note, or of the invitation.
    QFont noteFont(bool invitation) const { return invitation ? invitationFont : textFont; }
    // The text shortened at its right end to the width, unchanged when narrower.
    static QString geteElidedText(const QFont& font, const QString& text, int width);
    // Where the note editor goes in a row: over the note, 5 pixels in.
    static QRect editorRect(const QRect& row);
    static QRect noteRect(const QRect& row);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    QFont textFont;
    QFont invitationFont;
    QPersistentModelIndex edited;
    QColor background;
    QColor hoverBackground;
    QColor quoteColor;
    QColor noteColor;
    QColor hoverText;
    QColor line;
    QColor hoverLine;
};
