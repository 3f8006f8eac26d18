#pragma once

#include <QColor>

class PageStyle;

// The colours a word, its background and a list bullet are drawn in under a
// theme. A book's own colours stand as the book gives them while they stand
// out from what they are drawn on: a text or link colour of too little
// contrast gives way to the theme's link colour (for a link) or text colour,
// or to black or white where neither stands out. In a dark theme besides, a
// book background the theme's text cannot be read on gives way to the
// theme's page, and links take the theme's link colour unless their own
// stands out as well.
class ReadableColours {
public:
    // The least contrast of text, and of links, with their background.
    static constexpr double TextContrast = 3.0;
    static constexpr double LinkContrast = 4.5;

    explicit ReadableColours(const PageStyle& theme);

    // The contrast ratio of two colours, from 1 (the same) to 21 (black on white).
    static double contrast(const QColor& a, const QColor& b);

    // The background a book colour is painted as; false when the theme's page shows instead.
    bool keepsBackground(const QColor* book) const;
    // What is behind a word: its own background, else its line's, else the page.
    QColor behind(const QColor* own, const QColor* line) const;
    // The colour of a word (or bullet) with the book's colour (none: nullptr) on the given background.
    QColor text(const QColor* book, bool link, const QColor& background) const;

private:
    // The theme's text colour where it stands out from the background, else black or white.
    QColor standingOut(const QColor& background) const;

    const PageStyle& theme;
    QColor page;
    QColor plain;
    QColor linkColour;
};
