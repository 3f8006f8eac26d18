/*
 * Builds a row layout without a parent, to be installed later.
 */
#include "app/foundation/widget/HBoxLayout.h"

HBoxLayout::HBoxLayout(int margin, int spacing) : QHBoxLayout() {
    setContentsMargins(margin, margin, margin, margin);
    setSpacing(spacing);
}
