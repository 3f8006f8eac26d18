#pragma once

#include <QHBoxLayout>

// The kit's box layout: one margin on all four sides and a spacing.
class HBoxLayout : public QHBoxLayout {
    Q_OBJECT
public:
    HBoxLayout(int margin, int spacing);
};
