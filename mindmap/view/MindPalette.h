#pragma once

#include <QString>

// The theme colours the node views use, as "#" and six hex digits. The editor
// window fills it from its current reading theme.
struct MindPalette {
    QString textColor;            // edit box text; node text without a colour of its own
    QString rootTextColor;        // root text without a colour of its own
    QString rootBackgroundColor;  // background of the root's inner label
    QString titleBarBackground;   // border colour (width 0) of the root's inner label
    QString selectionColor;       // border of a selected node
};
