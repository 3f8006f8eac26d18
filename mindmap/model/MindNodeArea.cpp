/*
 * Holds the numbers behind node placement: a gap between siblings must exceed 20 + 30 = 50 pixels.
 */
#include "mindmap/model/MindNodeArea.h"

const int MindNodeArea::NodeVerticalSpace = 20;
const int MindNodeArea::LeftRightNodeSpace = 120;
const int MindNodeArea::NodeDefaultWidth = 120;
const int MindNodeArea::NodeDefaultHeight = 30;
const int MindNodeArea::firstNodeVertical = 30;
const int MindNodeArea::NodeMinimumWidth = 30;
const int MindNodeArea::NodeMinimumHeight = 20;
