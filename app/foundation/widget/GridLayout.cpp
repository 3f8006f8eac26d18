/*
 * Puts one margin around a grid and closes its gaps.
 */
#include "app/foundation/widget/GridLayout.h"

GridLayout::GridLayout(int margin, int spacing) : QGridLayout() {
    setContentsMargins(margin, margin, margin, margin);
    setSpacing(spacing);
    // These must follow setSpacing, which sets both gaps.
    setHorizontalSpacing(0);
    setVerticalSpacing(0);
}
