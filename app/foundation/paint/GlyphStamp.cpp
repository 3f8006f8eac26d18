#include "app/foundation/paint/GlyphStamp.h"

#include "app/foundation/paint/StampTarget.h"
#include "app/foundation/util/ThreadFontData.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRawFont>

#include <cmath>
#include <cstring>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Room around a glyph's outline for antialiasing and hinting.
constexpr int Margin = 4;
// Copies kept per thread (a CJK book shows a few thousand glyphs).
constexpr std::size_t MaxStamps = 6000;

struct Stamp {
    bool usable = false;
    // The coverage of the drawn pixels only, row after row; none for a glyph
    // that draws none.
    int width = 0;
    int height = 0;
    std::vector<uchar> coverage;
    QPoint offset;  // of the drawn pixels from the glyph's position
    QRect area;     // drawn in, around the glyph's position
};

// The copies of one face for one pixel format and render hints. Coverage is
// the same in every colour; each colour is checked once on a glyph of its own.
struct Table {
    QRawFont font;
    QImage::Format format;
    QPainter::RenderHints hints;
    std::unordered_map<quint32, Stamp> stamps;
    std::vector<std::pair<QRgb, bool>> colours;  // checked, and whether the copies hold in it
};

struct Tables {
    std::vector<Table> tables;
    std::size_t stamps = 0;
    std::vector<const Stamp*> run;  // the copies of the run being drawn
};

bool wholePixels(const QPointF& point) { return point.x() == std::floor(point.x()) && point.y() == std::floor(point.y()); }

// Each channel times alpha over 255, rounded as the toolkit rounds it.
quint32 byteMul(quint32 x, quint32 alpha)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * alpha;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

// One row of a glyph's coverage over the page: the toolkit blends a pixel
// of coverage c in the opaque colour C as BYTE_MUL(C, c) + BYTE_MUL(page,
// 255 - c). Four pixels at a time where the processor allows, with the same
// arithmetic.
void blendRow(quint32* page, const uchar* coverage, int width, quint32 colour)
{
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i lowBytes = _mm_set1_epi32(0x00ff00ff);
    const __m128i highBytes = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
    const __m128i half = _mm_set1_epi16(0x80);
    const __m128i full = _mm_set1_epi16(0xff);
    const __m128i colourRB = _mm_set1_epi32(static_cast<int>(colour & 0x00ff00ffu));
    const __m128i colourAG = _mm_set1_epi32(static_cast<int>((colour >> 8) & 0x00ff00ffu));
    // Each 16-bit lane times its factor over 255, rounded, in the lane's low byte or kept high.
    const auto rounded = [&](__m128i t) { return _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half); };
    const auto low = [&](__m128i t) { return _mm_srli_epi16(rounded(t), 8); };
    const auto high = [&](__m128i t) { return _mm_and_si128(rounded(t), highBytes); };
    for (; i + 4 <= width; i += 4) {
        quint32 four;
        std::memcpy(&four, coverage + i, sizeof four);
        if (four == 0) {
            continue;
        }
        // The coverage in both 16-bit halves of each pixel.
        __m128i c = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero), zero);
        c = _mm_or_si128(c, _mm_slli_epi32(c, 16));
        const __m128i rest = _mm_sub_epi16(full, c);
        const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page + i));
        const __m128i source = _mm_or_si128(low(_mm_mullo_epi16(colourRB, c)), high(_mm_mullo_epi16(colourAG, c)));
        const __m128i underRB = _mm_and_si128(under, lowBytes);
        const __m128i underAG = _mm_and_si128(_mm_srli_epi16(under, 8), lowBytes);
        const __m128i kept = _mm_or_si128(low(_mm_mullo_epi16(underRB, rest)), high(_mm_mullo_epi16(underAG, rest)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(page + i), _mm_add_epi32(source, kept));
    }
#endif
    for (; i < width; ++i) {
        const quint32 c = coverage[i];
        if (c != 0) {
            page[i] = byteMul(colour, c) + byteMul(page[i], 255 - c);
        }
    }
}

// The glyph at the given pixel over an image's pixels, stride of them a line.
void blend(quint32* image, qsizetype stride, const Stamp& copy, QPoint glyph, quint32 colour)
{
    const QPoint at = glyph + copy.offset;
    quint32* line = image + at.y() * stride + at.x();
    const uchar* coverage = copy.coverage.data();
    for (int y = 0; y < copy.height; ++y, line += stride, coverage += copy.width) {
        blendRow(line, coverage, copy.width, colour);
    }
}

// The painter's device, written in place as the painter writes it: never
// detached from the painter's buffer.
quint32* pixelsOf(const QImage& image) { return reinterpret_cast<quint32*>(const_cast<uchar*>(image.constBits())); }

void drawGlyph(QImage* image, const QRawFont& font, quint32 glyph, QPoint at, QRgb colour,
               QPainter::RenderHints hints)
{
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes({glyph});
    run.setPositions({QPointF(0, 0)});
    QPainter painter(image);
    painter.setRenderHints(hints);
    painter.setPen(QColor::fromRgba(colour));
    painter.drawGlyphRun(at, run);
}

// Whether the glyph drawn by the toolkit over every sort of pixel is the copy
// blended over them.
bool holds(const Table& table, quint32 glyph, const Stamp& stamp, QRect area, QRgb colour)
{
    const QPoint origin = -area.topLeft();
    QImage byToolkit = StampTarget::noise(area.size(), table.format);
    QImage byCopy = byToolkit.copy();
    drawGlyph(&byToolkit, table.font, glyph, origin, colour, table.hints);
    blend(pixelsOf(byCopy), byCopy.bytesPerLine() / 4, stamp, origin, colour);
    return byToolkit == byCopy;
}

Stamp makeStamp(const Table& table, quint32 glyph, QRgb colour)
{
    const QRect outline = table.font.boundingRect(glyph).toAlignedRect();
    QRect area = outline.adjusted(-Margin, -Margin, Margin, Margin);
    // Drawn at x = 0 a glyph is rendered unlike at any other whole x.
    if (area.left() == 0) {
        area.setLeft(-1);
    }
    if (area.width() > 512 || area.height() > 512) {
        return {};
    }
    const QPoint origin = -area.topLeft();
    QImage clear(area.size(), QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    drawGlyph(&clear, table.font, glyph, origin, colour, table.hints);
    const QRect drawn = StampTarget::drawnPixels(clear);
    Stamp stamp;
    if (!drawn.isEmpty()) {
        // A glyph reaching the edge may be cut off.
        if (!clear.rect().adjusted(1, 1, -1, -1).contains(drawn)) {
            return {};
        }
        stamp.width = drawn.width();
        stamp.height = drawn.height();
        stamp.coverage.reserve(static_cast<std::size_t>(drawn.width() * drawn.height()));
        for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(clear.constScanLine(y));
            for (int x = drawn.left(); x <= drawn.right(); ++x) {
                stamp.coverage.push_back(static_cast<uchar>(qAlpha(line[x])));
            }
        }
        stamp.offset = drawn.topLeft() - origin;
    }
    stamp.area = area;
    stamp.usable = holds(table, glyph, stamp, area, colour);
    return stamp;
}

Table& tableOf(const QRawFont& font, QImage::Format format, QPainter::RenderHints hints)
{
    Tables& own = ThreadFontData<Tables>::get();
    for (Table& table : own.tables) {
        if (table.format == format && table.hints == hints && table.font == font) {
            return table;
        }
    }
    own.tables.push_back({font, format, hints, {}, {}});
    return own.tables.back();
}

const Stamp& stampOf(Table& table, quint32 glyph, QRgb colour)
{
    const auto found = table.stamps.find(glyph);
    if (found != table.stamps.end()) {
        return found->second;
    }
    return table.stamps.emplace(glyph, makeStamp(table, glyph, colour)).first->second;
}

// Whether the copies hold in the colour, checked on the first glyph met in it
// that draws anything.
bool colourHolds(Table& table, QRgb colour, quint32 glyph, const Stamp& stamp)
{
    for (const auto& [known, holding] : table.colours) {
        if (known == colour) {
            return holding;
        }
    }
    if (stamp.width == 0) {
        return true;
    }
    table.colours.emplace_back(colour, holds(table, glyph, stamp, stamp.area, colour));
    return table.colours.back().second;
}

}  // namespace

bool GlyphStamp::draw(QPainter* painter, const QRawFont& font, const QVector<quint32>& glyphs,
                      const QVector<QPointF>& positions)
{
    const QRect open = StampTarget::openArea(painter);
    const QPen& pen = painter->pen();
    if (open.isEmpty() || pen.style() == Qt::NoPen || pen.brush().style() != Qt::SolidPattern ||
        !pen.brush().transform().isIdentity() || pen.color().alpha() != 255 || glyphs.size() != positions.size()) {
        return false;
    }
    Tables& own = ThreadFontData<Tables>::get();
    if (own.stamps + static_cast<std::size_t>(glyphs.size()) > MaxStamps) {
        own.tables.clear();
        own.stamps = 0;
    }
    const auto* target = static_cast<const QImage*>(painter->paintEngine()->paintDevice());
    const QRgb colour = pen.color().rgba();
    Table& table = tableOf(font, target->format(), painter->renderHints());
    const QTransform& device = painter->deviceTransform();
    const QPoint shift(static_cast<int>(device.dx()), static_cast<int>(device.dy()));
    // Every glyph is checked before any is drawn: a run is drawn whole by one or the other.
    std::vector<const Stamp*>& stamps = own.run;
    stamps.clear();
    for (int i = 0; i < glyphs.size(); ++i) {
        const std::size_t before = table.stamps.size();
        const Stamp& stamp = stampOf(table, glyphs[i], colour);
        own.stamps += table.stamps.size() - before;
        if (!stamp.usable || !colourHolds(table, colour, glyphs[i], stamp) || !wholePixels(positions[i]) || positions[i].x() == 0 ||
            positions[i].x() + shift.x() == 0) {
            return false;
        }
        if (stamp.width > 0 &&
            !open.contains(QRect(positions[i].toPoint() + stamp.offset, QSize(stamp.width, stamp.height)))) {
            return false;
        }
        stamps.push_back(&stamp);
    }
    quint32* pixels = pixelsOf(*target);
    const qsizetype stride = target->bytesPerLine() / 4;
    for (int i = 0; i < glyphs.size(); ++i) {
        blend(pixels, stride, *stamps[static_cast<std::size_t>(i)], positions[i].toPoint() + shift, colour);
    }
    return true;
}
