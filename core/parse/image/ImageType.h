#pragma once

// Image formats told apart by their first bytes; the values are stable.
enum class ImageType : int {
    Unknown = 0,
    Jpeg = 1,
    Png = 2,
    Bmp = 3,
    Gif = 4,
};
