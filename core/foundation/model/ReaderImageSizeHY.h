#pragma once

// An image size in pixels.
struct ReaderImageSizeHY {
    ReaderImageSizeHY() = default;
    ReaderImageSizeHY(int w, int h) : width(w), height(h) {}

    int width = 0;
    int height = 0;
};
