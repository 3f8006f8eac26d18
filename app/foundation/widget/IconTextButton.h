#pragma once

class Button;
class LabelHoverWidget;
class QLabel;

// A button with a picture label and a text label inside it. Non-owning: the
// widgets belong to the toolkit's parent chain.
struct IconTextButton {
    Button* button = nullptr;
    QLabel* iconLabel = nullptr;
    LabelHoverWidget* textLabel = nullptr;
};
