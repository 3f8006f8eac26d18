#pragma once

#include <QFont>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QPalette;
class QTextDocument;

// A node's text painted on the canvas itself, as the node's label would show
// it (MindNodeLabel, unselected: its border transparent). A large map has
// thousands of nodes, and a label widget each costs more to make, style and
// paint than its text: a node gets its label only when something needs the
// widget (selection, editing), and until then the canvas paints its text.
// The text is read and laid out when first painted and kept for later paints.
class CanvasNodeText {
public:
    CanvasNodeText();
    ~CanvasNodeText();

    // Paints text (plain, or HTML as the edit box leaves it) in rect, in the
    // font and with the palette's text colour the label would have.
    void paint(QPainter* painter, const QString& text, const QRect& rect, const QFont& font,
               const QPalette& palette);

    // Whether the node's label would be shown: painted, or shown by an expand.
    bool shown = false;

private:
    void prepare(const QString& text, QSize size, const QFont& font);

    // What the layout below was made for.
    QString source;
    QSize laidOutSize;
    QFont laidOutFont;
    bool prepared = false;

    // The text as shown (SafeRichText), its alignment, and where it is drawn
    // inside the node's rectangle.
    QString shownText;
    int flags = 0;
    QRect textRect;
    // Rich text only.
    std::unique_ptr<QTextDocument> document;
};
