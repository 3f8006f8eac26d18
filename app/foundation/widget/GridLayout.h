#pragma once

#include <QGridLayout>

// The kit's grid: one margin on all four sides and never a gap between cells,
// whatever spacing it is given.
class GridLayout : public QGridLayout {
    Q_OBJECT
public:
    GridLayout(int margin, int spacing);
};
