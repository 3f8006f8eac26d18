#pragma once

#include <QObject>

// Layout constants of new nodes, in canvas pixels.
class MindNodeArea : public QObject {
    Q_OBJECT
public:
    static const int NodeVerticalSpace;   // between sibling nodes
    static const int LeftRightNodeSpace;  // between a parent and its children
    static const int NodeDefaultWidth;
    static const int NodeDefaultHeight;
    static const int firstNodeVertical;   // a first child's top above its parent's top
    // A resize stops here, so a node never vanishes or turns inside out.
    static const int NodeMinimumWidth;
    static const int NodeMinimumHeight;
};
