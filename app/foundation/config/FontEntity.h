#pragma once

#include <QString>

// One entry of the system font list.
struct FontEntity {
    // What the font panels show: the family's Chinese name when one is known.
    QString displayName;
    // The family applied to text and stored as the chosen font.
    QString familyName;
};
