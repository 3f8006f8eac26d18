#pragma once

#include <QFont>
#include <QRawFont>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

// The glyph the toolkit's text drawing puts down for one character in one font,
// found once by laying the character out as drawText does (script, font
// merging and fallback fonts included), so a painter can draw characters
// without shaping each one again. A character that does not come out as one
// glyph at its start on the baseline, one that drawText treats unlike a laid-out
// line (the soft hyphen), and every character of an underlined, overlined or
// struck-out font have no glyph here and are left to drawText.
//
// A character is laid out the second time it is asked for: one that a page
// shows once (most of a CJK page's characters on a first visit) costs no more
// than drawText.
//
// Tables belong to the calling thread and are shared, so a table in use stays
// valid when the thread drops its tables (after the font database changed, or
// when it has seen too many fonts).
class GlyphCache {
public:
    static constexpr int DrawText = -1;

    struct Glyph {
        int font = DrawText;  // index for rawFont()
        quint32 index = 0;
    };

    // The table of a painter's font (QPainter::font(), which carries the
    // device's resolution) on a device of that resolution, for text drawn in
    // the painter's layout direction.
    static std::shared_ptr<GlyphCache> forFont(const QFont& font, int dpi, Qt::LayoutDirection direction);

    GlyphCache(const QFont& font, Qt::LayoutDirection direction);
    GlyphCache(const GlyphCache&) = delete;
    GlyphCache& operator=(const GlyphCache&) = delete;

    Glyph glyph(char32_t character);
    const QRawFont& rawFont(int font) const { return fonts[static_cast<std::size_t>(font)]; }

private:
    static constexpr int NotAsked = -2;
    static constexpr int AskedOnce = -3;
    // The characters of the Basic Multilingual Plane, in tables of 256 made
    // on first use: a page's characters are found by two indexes, not a hash.
    static constexpr char32_t TableSize = 0x100;
    static constexpr char32_t TableCount = 0x10000 / TableSize;
    static constexpr std::size_t MaxOthers = 1 << 15;

    Glyph layOut(char32_t character);

    QFont font;
    Qt::LayoutDirection direction;
    bool decorated;
    std::vector<QRawFont> fonts;
    std::array<std::unique_ptr<std::array<Glyph, TableSize>>, TableCount> tables;
    std::unordered_map<char32_t, Glyph> others;  // beyond the plane
};
