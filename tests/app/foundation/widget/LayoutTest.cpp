/*
 * Checks the pixel geometry of the layout classes and of the two-line separator. Each case puts
 * plain widgets into a layout, shows the host and calls activate(), so that geometry is computed
 * at once and not on a later event. QRect::right() and bottom() name the last pixel inside, hence
 * the ones added or taken away in the sums.
 */
#include "app/foundation/widget/CommonUIService.h"
#include "app/foundation/widget/GridLayout.h"
#include "app/foundation/widget/HBoxLayout.h"
#include "app/foundation/widget/SepLine.h"
#include "app/foundation/widget/VBoxLayout.h"

#include <QHBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(KitLayouts, GridKeepsNoGapBetweenCellsWhateverItsSpacing) {
    QWidget host;
    // The margin 7 is kept, but the spacing 10 must read back as 0. The cells share 207 - 14 = 193
    // by 93 pixels, and the last one ends at (199, 99).
    auto* grid = new GridLayout(7, 10);
    host.setLayout(grid);
    QWidget* cells[2][2];
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 2; ++column) {
            cells[row][column] = new QWidget;
            grid->addWidget(cells[row][column], row, column);
        }
    host.resize(207, 107);
    host.show();
    grid->activate();

    EXPECT_EQ(grid->horizontalSpacing(), 0);
    EXPECT_EQ(grid->verticalSpacing(), 0);
    EXPECT_EQ(cells[0][0]->geometry().topLeft(), QPoint(7, 7));
    EXPECT_EQ(cells[0][0]->geometry().right() + 1, cells[0][1]->geometry().left());
    EXPECT_EQ(cells[0][0]->geometry().bottom() + 1, cells[1][0]->geometry().top());
    EXPECT_EQ(cells[1][1]->geometry().bottomRight(), QPoint(207 - 7 - 1, 107 - 7 - 1));
}

TEST(KitLayouts, BoxLayoutsTakeOneMarginOnAllSidesAndTheSpacing) {
    QWidget host;
    auto* row = new HBoxLayout(4, 6);
    host.setLayout(row);
    auto* first = new QWidget;
    auto* second = new QWidget;
    row->addWidget(first);
    row->addWidget(second);
    host.resize(100, 40);
    host.show();
    row->activate();
    EXPECT_EQ(row->contentsMargins(), QMargins(4, 4, 4, 4));
    EXPECT_EQ(first->geometry().topLeft(), QPoint(4, 4));
    // If the first widget ends at pixel 46, the second starts at 53, and 53 - 46 - 1 = 6.
    EXPECT_EQ(second->geometry().left() - first->geometry().right() - 1, 6);
    EXPECT_EQ(first->height(), 40 - 8);

    VBoxLayout column(3, 2);
    EXPECT_EQ(column.contentsMargins(), QMargins(3, 3, 3, 3));
    EXPECT_EQ(column.spacing(), 2);
}

TEST(KitLayouts, SepLineIsTwoPixelsWideAndHoldsTwoOnePixelLinesSideBySide) {
    std::unique_ptr<SepLine> sep(CommonUIService::makeSepLine(QSize(40, 24), "#112233", "#445566"));
    // SepLine does not delete its widgets, so the outer one gets an owner of its own. The two
    // inner lines go with it.
    std::unique_ptr<QWidget> owner(sep->line);
    sep->line->show();
    sep->line->layout()->activate();

    // The width 40 asked for is ignored; only the height 24 is taken over.
    EXPECT_EQ(sep->line->size(), QSize(2, 24));
    EXPECT_EQ(sep->left->geometry(), QRect(0, 0, 1, 24));
    EXPECT_EQ(sep->right->geometry(), QRect(1, 0, 1, 24));
    EXPECT_EQ(sep->left->styleSheet(), "QWidget { background: #112233; }");
    EXPECT_EQ(sep->right->styleSheet(), "QWidget { background: #445566; }");
}

}  // namespace
