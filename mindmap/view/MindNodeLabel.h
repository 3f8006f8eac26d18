#pragma once

#include <QFont>
#include <QLabel>
#include <QString>

class QPaintEvent;

// A node's label on the canvas. It lays its text out when it is first painted
// (or when showText asks for it), not when the text is set: a map opens with
// thousands of labels, most of them outside the view, and laying out rich text
// is the dearest part of a label.
class MindNodeLabel : public QLabel {
public:
    // The width of the border a node's label has in its style sheet, shown
    // or transparent.
    static constexpr int BorderWidth = 2;

    explicit MindNodeLabel(QWidget* parent) : QLabel(parent) {}

    // The node's text (plain, or HTML as the edit box leaves it), shown
    // without what it names outside the map (SafeRichText) and centred when it
    // fits on one line.
    void setNodeText(const QString& text);
    // Lays a text still waiting out now, before the label's text or alignment is read.
    void showText();
    bool hasWaitingText() const { return waiting; }

    // True when the text is narrower than the label (markup counts too, so an
    // edited text is aligned left).
    static bool fitsOneLine(const QString& text, const QLabel* label);
    static bool fitsOneLine(const QString& text, const QFont& font, int width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString nodeText;
    bool waiting = false;
};
