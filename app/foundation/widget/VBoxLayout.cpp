/*
 * Starts without a parent; the caller puts it in place.
 */
#include "app/foundation/widget/VBoxLayout.h"

VBoxLayout::VBoxLayout(int margin, int spacing) : QVBoxLayout() {
    setContentsMargins(margin, margin, margin, margin);
    setSpacing(spacing);
}
