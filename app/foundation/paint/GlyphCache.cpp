/*
 * Finds a font's cache among the calling thread's tables and answers each character from a slot
 * that goes from not asked, through asked once, to a settled answer. That answer is a face and
 * glyph index, or the default Glyph, which leaves the character to drawText. A font database
 * change only raises a shared counter; each thread compares it at its next lookup and drops its
 * own tables, so the tables themselves need no lock.
 */
#include "app/foundation/paint/GlyphCache.h"

#include "app/foundation/util/ThreadFontData.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QTextLayout>

#include <atomic>
#include <mutex>

namespace {

constexpr char32_t SoftHyphen = 0x00AD;
constexpr std::size_t MaxFonts = 64;

struct Table {
    QFont font;
    int dpi;
    Qt::LayoutDirection direction;
    std::shared_ptr<GlyphCache> glyphs;
};

struct Tables {
    std::vector<Table> fonts;
    int generation = 0;
    bool watching = false;
};

// Counts the changes of the font database: a font added or removed can change
// which face draws a character, so every thread starts its tables again.
std::atomic<int> fontGeneration{0};

// Threads may make their first lookup at the same time; the lock and the remembered application
// give one connection per application object.
void watchFontDatabase()
{
    static std::mutex lock;
    static QGuiApplication* watched = nullptr;
    std::lock_guard<std::mutex> guard(lock);
    if (qGuiApp == nullptr || watched == qGuiApp) {
        return;
    }
    watched = qGuiApp;
    QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, [] { ++fontGeneration; });
}

Tables& threadTables()
{
    Tables& own = ThreadFontData<Tables>::get();
    if (!own.watching) {
        watchFontDatabase();
        own.watching = true;
    }
    const int generation = fontGeneration.load();
    if (own.generation != generation) {
        own.fonts.clear();
        own.generation = generation;
    }
    return own;
}

}  // namespace

std::shared_ptr<GlyphCache> GlyphCache::forFont(const QFont& font, int dpi, Qt::LayoutDirection direction)
{
    Tables& own = threadTables();
    for (const Table& table : own.fonts) {
        if (table.dpi == dpi && table.direction == direction && table.font == font) {
            return table.glyphs;
        }
    }
    if (own.fonts.size() >= MaxFonts) {
        own.fonts.clear();
    }
    own.fonts.push_back({font, dpi, direction, std::make_shared<GlyphCache>(font, direction)});
    return own.fonts.back().glyphs;
}

GlyphCache::GlyphCache(const QFont& font, Qt::LayoutDirection direction)
    : font(font), direction(direction), decorated(font.underline() || font.overline() || font.strikeOut())
{
}

GlyphCache::Glyph GlyphCache::glyph(char32_t character)
{
    Glyph* known = nullptr;
    if (character < TableCount * TableSize) {
        auto& table = tables[character / TableSize];
        if (!table) {
            table = std::make_unique<std::array<Glyph, TableSize>>();
            // A default Glyph already means DrawText, a settled answer, so new slots must be
            // marked NotAsked. U+4E2D, for example, is slot 0x2D of table 0x4E.
            table->fill(Glyph{NotAsked, 0});
        }
        known = &(*table)[character % TableSize];
    } else {
        const auto found = others.find(character);
        if (found != others.end()) {
            known = &found->second;
        } else {
            // Emptied before the new entry goes in, so known points at a live one; the characters
            // dropped count as not asked again.
            if (others.size() >= MaxOthers) {
                others.clear();
            }
            known = &others.emplace(character, Glyph{NotAsked, 0}).first->second;
        }
    }
    if (known->font == NotAsked) {
        known->font = AskedOnce;
        return {};
    }
    // The result replaces the marker even when it is DrawText, so a character that has no glyph
    // here is not laid out again.
    if (known->font == AskedOnce) {
        *known = layOut(character);
    }
    return *known;
}

GlyphCache::Glyph GlyphCache::layOut(char32_t character)
{
    // drawText draws decorations per call and hides a soft hyphen that a
    // laid-out line shows at its end.
    if (decorated || character == SoftHyphen) {
        return {};
    }
    const uint code = character;
    QTextLayout layout(QString::fromUcs4(&code, 1), font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (!line.isValid()) {
        return {};
    }
    const QList<QGlyphRun> runs = line.glyphRuns();
    if (runs.size() != 1) {
        return {};
    }
    const QGlyphRun& run = runs.front();
    // Glyph keeps no position, so a glyph placed anywhere but at x = 0 on the baseline would lose
    // its shift.
    if (run.glyphIndexes().size() != 1 || run.positions().size() != 1 ||
        run.positions().front() != QPointF(0, line.ascent())) {
        return {};
    }
    const QRawFont raw = run.rawFont();
    std::size_t at = 0;
    // Fallback can bring in several faces, each stored once. The list only grows, so indexes
    // already handed out stay right.
    while (at < fonts.size() && !(fonts[at] == raw)) {
        ++at;
    }
    if (at == fonts.size()) {
        fonts.push_back(raw);
    }
    return {static_cast<int>(at), run.glyphIndexes().front()};
}
