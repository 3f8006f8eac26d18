/*
 * Builds a separator from two lines side by side in a container; the lines are the container's
 * children, and SepLine only points at the three widgets.
 */
#include "app/foundation/widget/CommonUIService.h"

#include "app/foundation/widget/SepLine.h"

#include <QHBoxLayout>
#include <QWidget>

namespace {

QWidget* makeLine(int height, const QString& colour) {
    auto* line = new QWidget;
    line->setFixedSize(1, height);
    line->setStyleSheet("QWidget { background: " + colour + "; }");
    return line;
}

}  // namespace

SepLine* CommonUIService::makeSepLine(QSize size, QString leftColour, QString rightColour) {
    auto* sep = new SepLine;
    sep->line = new QWidget;
    // Two lines of 1 pixel, with no margin or gap, fill these 2 pixels exactly.
    sep->line->setFixedSize(2, size.height());
    auto* layout = new QHBoxLayout(sep->line);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    sep->left = makeLine(size.height(), leftColour);
    sep->right = makeLine(size.height(), rightColour);
    layout->addWidget(sep->left);
    layout->addWidget(sep->right);
    return sep;
}
