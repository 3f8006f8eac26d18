#pragma once

#include <QVBoxLayout>

// The kit's box layout: one margin on all four sides and a spacing.
class VBoxLayout : public QVBoxLayout {
    Q_OBJECT
public:
    VBoxLayout(int margin, int spacing);
};
