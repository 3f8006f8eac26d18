#pragma once

class QWidget;

// A thin two-colour separator: a container holding a left and a right line.
// The widgets belong to the toolkit's parent chain.
struct SepLine {
    QWidget* line = nullptr;
    QWidget* left = nullptr;
    QWidget* right = nullptr;
};
