/*
 * Checks the table that tells, for a character, which face and glyph index draw it, or DrawText
 * when the character is left to ordinary text drawing. Tables come from forFont() and are shared
 * between equal requests, so what one test asks for is remembered in the next. The first request
 * for a character answers DrawText, which is why most checks go through glyphOf(), which asks
 * twice.
 */
#include "app/foundation/paint/GlyphCache.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

QFont fontOf(const QString& family, int size, bool underline = false) {
    QFont font(family);
    font.setPixelSize(size);
    font.setUnderline(underline);
    return font;
}

// The second time it is asked for.
GlyphCache::Glyph glyphOf(GlyphCache& glyphs, char32_t character) {
    glyphs.glyph(character);
    return glyphs.glyph(character);
}

TEST(GlyphCacheTest, ACharacterDrawnOnceIsLeftToDrawText) {
    // Size 17 is used by no other test here: in a shared table 'A' could already have been met,
    // and its first request would not give DrawText.
    const auto glyphs = GlyphCache::forFont(fontOf("DejaVu Sans", 17), 96, Qt::LayoutDirectionAuto);
    for (char32_t character : {U'A', U'\u4E2D'}) {
        EXPECT_EQ(glyphs->glyph(character).font, GlyphCache::DrawText);
        EXPECT_NE(glyphs->glyph(character).font, GlyphCache::DrawText);
        EXPECT_NE(glyphs->glyph(character).font, GlyphCache::DrawText);
    }
}

TEST(GlyphCacheTest, ACharacterGetsTheGlyphOfTheFaceThatDrawsIt) {
    const QFont latin = fontOf("DejaVu Sans", 18);
    const auto glyphs = GlyphCache::forFont(latin, 96, Qt::LayoutDirectionAuto);
    const GlyphCache::Glyph a = glyphOf(*glyphs, U'A');
    ASSERT_NE(a.font, GlyphCache::DrawText);
    EXPECT_EQ(glyphs->rawFont(a.font).familyName(), "DejaVu Sans");
    // The index must be the one the face itself gives for "A"; 0 is the missing glyph, ruled out
    // next.
    EXPECT_EQ(a.index, glyphs->rawFont(a.font).glyphIndexesForString("A").value(0));
    EXPECT_NE(a.index, 0u);

    // A face without CJK: the character comes from the face font merging picks.
    const GlyphCache::Glyph han = glyphOf(*glyphs, U'\u4E2D');
    // Stops here on DrawText, which is no face that rawFont() could be asked for.
    ASSERT_NE(han.font, GlyphCache::DrawText);
    EXPECT_NE(glyphs->rawFont(han.font).familyName(), "DejaVu Sans");
    EXPECT_NE(han.index, 0u);
    EXPECT_NE(han.font, a.font);
    EXPECT_EQ(glyphOf(*glyphs, U'B').font, a.font);  // faces are kept once
}

TEST(GlyphCacheTest, DecoratedFontsAndTheSoftHyphenAreLeftToDrawText) {
    const auto plain = GlyphCache::forFont(fontOf("DejaVu Sans", 18), 96, Qt::LayoutDirectionAuto);
    // glyphOf() has asked twice, so DrawText is the lasting answer here and not just that of a
    // first request.
    EXPECT_EQ(glyphOf(*plain, U'\u00AD').font, GlyphCache::DrawText);
    EXPECT_EQ(glyphOf(*plain, U'\t').font, GlyphCache::DrawText);  // no glyph of its own
    const auto underlined = GlyphCache::forFont(fontOf("DejaVu Sans", 18, true), 96, Qt::LayoutDirectionAuto);
    EXPECT_EQ(glyphOf(*underlined, U'A').font, GlyphCache::DrawText);
}

TEST(GlyphCacheTest, TablesAreSharedPerFontResolutionAndDirection) {
    const QFont font = fontOf("DejaVu Sans", 18);
    const auto first = GlyphCache::forFont(font, 96, Qt::LayoutDirectionAuto);
    // A separately built but equal font finds the same table; each request after it changes one
    // part of the key and must get another.
    EXPECT_EQ(GlyphCache::forFont(fontOf("DejaVu Sans", 18), 96, Qt::LayoutDirectionAuto), first);
    EXPECT_NE(GlyphCache::forFont(font, 72, Qt::LayoutDirectionAuto), first);
    EXPECT_NE(GlyphCache::forFont(font, 96, Qt::LeftToRight), first);
    EXPECT_NE(GlyphCache::forFont(fontOf("DejaVu Sans", 19), 96, Qt::LayoutDirectionAuto), first);
    // Many fonts later the first table is still whole for whoever holds it.
    for (int size = 20; size < 120; ++size) GlyphCache::forFont(fontOf("DejaVu Sans", size), 96, Qt::LayoutDirectionAuto);
    // 'x' is first asked for here, so after 100 other fonts the held table must still be able to
    // look up new characters.
    EXPECT_NE(glyphOf(*first, U'x').font, GlyphCache::DrawText);
}

}  // namespace
