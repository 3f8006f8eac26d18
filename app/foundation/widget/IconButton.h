#pragma once

class Button;
class QLabel;

// A button with the label inside it that shows its picture. Non-owning: the
// widgets belong to the toolkit's parent chain.
struct IconButton {
    Button* button = nullptr;
    QLabel* label = nullptr;
};
