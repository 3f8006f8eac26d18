#pragma once

// The line spacing of the reading settings; the preferences panel offers
// "more", "middle" and "less".
enum LineSpace : int {
    LineSpaceMore = 10,
    LineSpaceMiddle = 20,
    LineSpaceLess = 30
};
