#pragma once

#include "app/foundation/widget/Button.h"

// The see-through button over a tile's cover: it takes the clicks, the right
// clicks and the drags, and shows nothing of its own. Its sheet makes it
// transparent and borderless, so while idle (not pressed, focused, hovered or
// checked, without text, icon or menu) the styled drawing would draw nothing:
// it is skipped, for every tile on screen is painted at each scroll step.
class ShelfTileButton : public Button {
    Q_OBJECT
public:
    explicit ShelfTileButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool idle() const;
};
