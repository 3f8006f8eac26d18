#include "app/foundation/paint/GlyphStamp.h"

#include "app/foundation/paint/StampTarget.h"
#include "app/foundation/util/ThreadFontData.h"

#include <QGlyphRun>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPen>
#include <QRawFont>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Room around a glyph's outline for antialiasing and hinting.
constexpr int Margin = 4;
// Copies kept per thread (a CJK book shows a few thousand glyphs).
constexpr std::size_t MaxStamps = 6000;
// Pixels of copies kept blended over a plain page per thread: enough for the
// glyphs a book's pages mostly show, met first. Four bytes a pixel against the
// coverage's one, held for as long as the book stays open; the glyphs past it
// are blended from their coverage, a little slower.
constexpr std::size_t MaxPlainPixels = GlyphStamp::MaxPlainBytes / sizeof(quint32);
constexpr int PlainMissesToMove = 8;

struct Stamp {
    // Made when the glyph is met in a later paint than its first: the first
    // page must not pay for copies a book may never use again.
    bool made = false;
    bool usable = false;
    quint64 met = 0;  // the paint it was first met in
    // The coverage of the drawn pixels only, row after row; none for a glyph
    // that draws none.
    int width = 0;
    int height = 0;
    std::vector<uchar> coverage;
    QPoint offset;  // of the drawn pixels from the glyph's position
    QRect area;     // drawn in, around the glyph's position
    // The copy blended over a plain page of one colour in one pen, pixel for
    // coverage: the pixels of a glyph on a plain page are written, not looked
    // up one by one. Empty until the glyph is drawn on one.
    std::vector<quint32> plain;
    QRgb plainColour = 0;
    quint32 plainPage = 0;
    // Draws over another plain page or in another pen since the last over
    // its own: a glyph met in two pairs by turns (body text and a heading in
    // their colours) keeps the one it had.
    int plainMisses = 0;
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

// What the toolkit's blend gives a pixel of the plain page under each coverage
// of a glyph in one colour: read, not worked out, for the pixels of a page
// whose glyphs stand on its plain colour.
struct Over {
    QRgb colour = 0;
    quint32 page = 0;
    quint64 used = 0;  // 0: not made yet
    std::array<quint32, 256> values;
};

struct Tables {
    std::vector<Table> tables;
    // The last colour pairs met: a page shows a few, each glyph its own.
    std::array<Over, 4> overs;
    quint64 overClock = 0;
    std::size_t stamps = 0;
    std::size_t plainPixels = 0;  // held by the copies' plain pixels
    quint64 paints = 0;
    std::vector<Stamp*> run;  // the copies of the run being drawn
    QVector<quint32> making;        // the run's glyphs met again, without copies yet
    std::vector<Stamp*> makingStamps;
    std::vector<char> byCopy;  // of the run's glyphs, those drawn from their copies
};

// Asked of every glyph: a conversion, not a call to floor.
bool wholePixel(qreal value)
{
    return value > -1e9 && value < 1e9 && value == static_cast<qreal>(static_cast<qint64>(value));
}

bool wholePixels(const QPointF& point) { return wholePixel(point.x()) && wholePixel(point.y()); }

// Each channel times alpha over 255, rounded as the toolkit rounds it.
quint32 byteMul(quint32 x, quint32 alpha)
{
    quint64 t = ((quint64(x) | (quint64(x) << 24)) & 0x00ff00ff00ff00ffULL) * alpha;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

// A pixel of coverage c in the opaque colour over the page's pixel, as the
// toolkit blends it.
quint32 blended(quint32 colour, quint32 page, quint32 c) { return byteMul(colour, c) + byteMul(page, 255 - c); }

#if defined(__SSE2__)
// Four pixels of a row: the glyph's coverage of them, the page under them, and
// whether all four are the given colour.
struct Four {
    quint32 coverage;
    __m128i under;
    bool all;
};

Four fourAt(const quint32* page, const uchar* coverage, __m128i colour)
{
    Four four;
    std::memcpy(&four.coverage, coverage, sizeof four.coverage);
    four.under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(page));
    four.all = _mm_movemask_epi8(_mm_cmpeq_epi32(four.under, colour)) == 0xffff;
    return four;
}
#endif

// One row of a glyph's coverage over the page: the toolkit blends a pixel
// of coverage c in the opaque colour C as BYTE_MUL(C, c) + BYTE_MUL(page,
// 255 - c). Where the page is the plain colour `over` was made for, the value
// is read from it; elsewhere worked out four pixels at a time where the
// processor allows, with the same arithmetic.
void blendRow(quint32* page, const uchar* coverage, int width, quint32 colour, const Over* over)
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
    const __m128i plain = _mm_set1_epi32(static_cast<int>(over != nullptr ? over->page : 0u));
    // Each 16-bit lane times its factor over 255, rounded, in the lane's low byte or kept high.
    const auto rounded = [&](__m128i t) { return _mm_add_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), half); };
    const auto low = [&](__m128i t) { return _mm_srli_epi16(rounded(t), 8); };
    const auto high = [&](__m128i t) { return _mm_and_si128(rounded(t), highBytes); };
    for (; i + 4 <= width; i += 4) {
        const Four pixels = fourAt(page + i, coverage + i, plain);
        const quint32 four = pixels.coverage;
        if (four == 0) {
            continue;
        }
        const __m128i under = pixels.under;
        if (over != nullptr && pixels.all) {
            // Coverage 0 reads the plain colour back.
            page[i] = over->values[four & 0xffu];
            page[i + 1] = over->values[(four >> 8) & 0xffu];
            page[i + 2] = over->values[(four >> 16) & 0xffu];
            page[i + 3] = over->values[four >> 24];
            continue;
        }
        // The coverage in both 16-bit halves of each pixel.
        __m128i c = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(four)), zero), zero);
        c = _mm_or_si128(c, _mm_slli_epi32(c, 16));
        const __m128i rest = _mm_sub_epi16(full, c);
        const __m128i source = _mm_or_si128(low(_mm_mullo_epi16(colourRB, c)), high(_mm_mullo_epi16(colourAG, c)));
        const __m128i underRB = _mm_and_si128(under, lowBytes);
        const __m128i underAG = _mm_and_si128(_mm_srli_epi16(under, 8), lowBytes);
        const __m128i kept = _mm_or_si128(low(_mm_mullo_epi16(underRB, rest)), high(_mm_mullo_epi16(underAG, rest)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(page + i), _mm_add_epi32(source, kept));
    }
#endif
    for (; i < width; ++i) {
        const quint32 c = coverage[i];
        if (c == 0) {
            continue;
        }
        if (over != nullptr && page[i] == over->page) {
            page[i] = over->values[c];
        } else {
            page[i] = blended(colour, page[i], c);
        }
    }
}

// One row of a glyph over the plain page `over` was made for, from the
// copy's pixels blended over it: a row wholly on the plain page (most rows)
// is the copy's, its pixels of coverage 0 being the plain colour; elsewhere,
// where four pixels of the page are all plain they are the copy's, and each
// other pixel the glyph covers is its table value over the plain colour or
// worked out over anything else.
void blendPlainRow(quint32* page, const uchar* coverage, const quint32* ready, int width, quint32 colour,
                   const Over& over)
{
    const auto one = [&](int k) {
        const quint32 c = coverage[k];
        if (c != 0) {
            page[k] = page[k] == over.page ? ready[k] : blended(colour, page[k], c);
        }
    };
    int i = 0;
#if defined(__SSE2__)
    const __m128i plain = _mm_set1_epi32(static_cast<int>(over.page));
    if (width >= 4) {
        // Fours from the start and one ending at the row's end, overlapping
        // the last when the width is not a multiple of four: every pixel is
        // read before any is written.
        const auto at = [](const quint32* pixels, int k) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + k));
        };
        const int last = width - 4;
        __m128i same = _mm_cmpeq_epi32(at(page, last), plain);
        for (int k = 0; k < last; k += 4) {
            same = _mm_and_si128(same, _mm_cmpeq_epi32(at(page, k), plain));
        }
        if (_mm_movemask_epi8(same) == 0xffff) {
            for (int k = 0; k < last; k += 4) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(page + k), at(ready, k));
            }
            _mm_storeu_si128(reinterpret_cast<__m128i*>(page + last), at(ready, last));
            return;
        }
    }
    for (; i + 4 <= width; i += 4) {
        const Four pixels = fourAt(page + i, coverage + i, plain);
        if (pixels.coverage == 0) {
            continue;
        }
        if (pixels.all) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(page + i),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(ready + i)));
            continue;
        }
        for (int k = i; k < i + 4; ++k) {
            one(k);
        }
    }
#endif
    for (; i < width; ++i) {
        one(i);
    }
}

#if defined(__GNUC__) && defined(__x86_64__)
__m256i* wide(quint32* pixels) { return reinterpret_cast<__m256i*>(pixels); }
const __m256i* wide(const quint32* pixels) { return reinterpret_cast<const __m256i*>(pixels); }

// A copy at least eight pixels wide whose whole place is the plain page
// `page` takes its pixels over it whole, eight at a time, the eight ending a
// row overlapping those before when the width is not a multiple of eight:
// every pixel is read before any is written. False, having written nothing,
// where any pixel of its place is not plain.
__attribute__((target("avx2"))) bool copyOverPlain(quint32* line, qsizetype stride, const quint32* ready,
                                                   int width, int height, quint32 page)
{
    const __m256i plain = _mm256_set1_epi32(static_cast<int>(page));
    const int last = width - 8;
    __m256i same = _mm256_set1_epi32(-1);
    quint32* row = line;
    for (int y = 0; y < height; ++y, row += stride) {
        for (int k = 0; k < last; k += 8) {
            same = _mm256_and_si256(same, _mm256_cmpeq_epi32(_mm256_loadu_si256(wide(row + k)), plain));
        }
        same = _mm256_and_si256(same, _mm256_cmpeq_epi32(_mm256_loadu_si256(wide(row + last)), plain));
    }
    if (_mm256_movemask_epi8(same) != -1) {
        return false;
    }
    row = line;
    for (int y = 0; y < height; ++y, row += stride, ready += width) {
        for (int k = 0; k < last; k += 8) {
            _mm256_storeu_si256(wide(row + k), _mm256_loadu_si256(wide(ready + k)));
        }
        _mm256_storeu_si256(wide(row + last), _mm256_loadu_si256(wide(ready + last)));
    }
    return true;
}

// Whether the processor has the instructions copyOverPlain uses.
bool wideCopies()
{
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// The glyph at the given pixel over an image's pixels, stride of them a line;
// over, when given, holds the values over one plain colour.
void blend(quint32* image, qsizetype stride, const Stamp& copy, QPoint glyph, quint32 colour, const Over* over)
{
    const QPoint at = glyph + copy.offset;
    quint32* line = image + at.y() * stride + at.x();
    const uchar* coverage = copy.coverage.data();
    if (over != nullptr && !copy.plain.empty() && copy.plainColour == colour && copy.plainPage == over->page) {
        const quint32* ready = copy.plain.data();
#if defined(__GNUC__) && defined(__x86_64__)
        // Most glyphs stand wholly on the plain page.
        if (copy.width >= 8 && wideCopies() && copyOverPlain(line, stride, ready, copy.width, copy.height, over->page)) {
            return;
        }
#endif
        for (int y = 0; y < copy.height; ++y, line += stride, coverage += copy.width, ready += copy.width) {
            blendPlainRow(line, coverage, ready, copy.width, colour, *over);
        }
        return;
    }
    for (int y = 0; y < copy.height; ++y, line += stride, coverage += copy.width) {
        blendRow(line, coverage, copy.width, colour, over);
    }
}

// Gives the copy its pixels over the plain page `over` was made for, within
// the thread's bound, unless it holds those of another pair still met.
void keepPlain(Tables& own, Stamp& copy, quint32 colour, const Over& over)
{
    if (!copy.plain.empty()) {
        if (copy.plainColour == colour && copy.plainPage == over.page) {
            copy.plainMisses = 0;
            return;
        }
        // A few draws in a row elsewhere (another theme, a pen now in use) move the pixels there.
        if (++copy.plainMisses < PlainMissesToMove) {
            return;
        }
    }
    copy.plainMisses = 0;
    const std::size_t pixels = copy.coverage.size();
    if (copy.plain.empty() && own.plainPixels + pixels > MaxPlainPixels) {
        return;
    }
    if (copy.plain.empty()) {
        own.plainPixels += pixels;
    }
    copy.plain.resize(pixels);
    for (std::size_t k = 0; k < pixels; ++k) {
        copy.plain[k] = over.values[copy.coverage[k]];
    }
    copy.plainColour = colour;
    copy.plainPage = over.page;
}

// The values over the page under a glyph's copy, when two opposite corners of
// it show one colour (the plain page, most likely); null otherwise. The
// least recently used of the last pairs makes room for a new one.
const Over* overOf(Tables& own, const quint32* image, qsizetype stride, const Stamp& copy, QPoint glyph,
                   quint32 colour)
{
    const QPoint at = glyph + copy.offset;
    const quint32 page = image[at.y() * stride + at.x()];
    if (image[(at.y() + copy.height - 1) * stride + at.x() + copy.width - 1] != page) {
        return nullptr;
    }
    Over* oldest = &own.overs.front();
    for (Over& over : own.overs) {
        if (over.used != 0 && over.colour == colour && over.page == page) {
            over.used = ++own.overClock;
            return &over;
        }
        if (over.used < oldest->used) {
            oldest = &over;
        }
    }
    oldest->colour = colour;
    oldest->page = page;
    oldest->used = ++own.overClock;
    for (quint32 c = 0; c < 256; ++c) {
        oldest->values[c] = blended(colour, page, c);
    }
    return oldest;
}

// The painter's device, written in place as the painter writes it: never
// detached from the painter's buffer.
quint32* pixelsOf(const QImage& image) { return reinterpret_cast<quint32*>(const_cast<uchar*>(image.constBits())); }

void drawGlyphs(QImage* image, const Table& table, const QVector<quint32>& glyphs,
                const QVector<QPointF>& positions, QRgb colour)
{
    QGlyphRun run;
    run.setRawFont(table.font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    QPainter painter(image);
    painter.setRenderHints(table.hints);
    painter.setPen(QColor::fromRgba(colour));
    painter.drawGlyphRun(QPointF(0, 0), run);
}

// Whether the pixels of two images of one format agree within an area, as
// QImage compares them (the unused byte of 32-bit RGB aside).
bool sameWithin(const QImage& one, const QImage& other, QRect area)
{
    const quint32 mask = one.format() == QImage::Format_RGB32 ? 0x00ffffffu : 0xffffffffu;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* a = reinterpret_cast<const quint32*>(one.constScanLine(y));
        const auto* b = reinterpret_cast<const quint32*>(other.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            if (((a[x] ^ b[x]) & mask) != 0) {
                return false;
            }
        }
    }
    return true;
}

// Whether the glyph drawn by the toolkit over every sort of pixel is the copy
// blended over them.
bool holds(const Table& table, quint32 glyph, const Stamp& stamp, QRgb colour)
{
    const QPoint origin = -stamp.area.topLeft();
    QImage byToolkit = StampTarget::noise(stamp.area.size(), table.format);
    QImage byCopy = byToolkit.copy();
    drawGlyphs(&byToolkit, table, {glyph}, {QPointF(origin)}, colour);
    blend(pixelsOf(byCopy), byCopy.bytesPerLine() / 4, stamp, origin, colour, nullptr);
    return byToolkit == byCopy;
}

// Copies of the glyphs, drawn side by side by one painter on a clear image
// and checked side by side by one painter over noise: a painter's start and
// end cost more than a small glyph's drawing.
void makeStamps(const Table& table, const QVector<quint32>& glyphs, std::vector<Stamp*>& stamps, QRgb colour)
{
    // Each glyph's area, in the scratch image, is its own: neighbours' margins never meet.
    QVector<quint32> drawnGlyphs;
    QVector<QPointF> positions;
    std::vector<std::pair<Stamp*, QPoint>> placed;
    int right = 0;
    int top = 0;
    int bottom = 0;
    for (int i = 0; i < glyphs.size(); ++i) {
        Stamp& stamp = *stamps[static_cast<std::size_t>(i)];
        const QRect outline = table.font.boundingRect(glyphs[i]).toAlignedRect();
        stamp.area = outline.adjusted(-Margin, -Margin, Margin, Margin);
        if (stamp.area.width() > 512 || stamp.area.height() > 512) {
            continue;
        }
        // Drawn at x = 0 a glyph is rendered unlike at any other whole x.
        if (stamp.area.left() == 0) {
            stamp.area.setLeft(-1);
        }
        int x = right - stamp.area.left();
        if (x == 0) {
            ++x;
        }
        right = x + stamp.area.right() + 1;
        top = std::min(top, stamp.area.top());
        bottom = std::max(bottom, stamp.area.bottom());
        drawnGlyphs.append(glyphs[i]);
        placed.emplace_back(&stamp, QPoint(x, 0));
    }
    if (placed.empty()) {
        return;
    }
    const QSize size(right, bottom - top + 1);
    for (auto& [stamp, at] : placed) {
        at.setY(-top);
        positions.append(QPointF(at));
    }
    QImage clear(size, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    drawGlyphs(&clear, table, drawnGlyphs, positions, colour);
    for (auto& [stamp, at] : placed) {
        const QRect area = stamp->area.translated(at);
        const QRect drawn = StampTarget::drawnPixels(clear, area);
        if (drawn.isEmpty()) {
            stamp->usable = true;
            continue;
        }
        // A glyph reaching the edge of its area may be cut off, or reach its neighbour's.
        if (!area.adjusted(1, 1, -1, -1).contains(drawn)) {
            continue;
        }
        stamp->width = drawn.width();
        stamp->height = drawn.height();
        stamp->coverage.reserve(static_cast<std::size_t>(drawn.width() * drawn.height()));
        for (int y = drawn.top(); y <= drawn.bottom(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(clear.constScanLine(y));
            for (int x = drawn.left(); x <= drawn.right(); ++x) {
                stamp->coverage.push_back(static_cast<uchar>(qAlpha(line[x])));
            }
        }
        stamp->offset = drawn.topLeft() - at;
        stamp->usable = true;
    }
    QImage byToolkit = StampTarget::noise(size, table.format);
    QImage byCopy = byToolkit.copy();
    drawGlyphs(&byToolkit, table, drawnGlyphs, positions, colour);
    const qsizetype stride = byCopy.bytesPerLine() / 4;
    for (const auto& [stamp, at] : placed) {
        if (stamp->usable) {
            blend(pixelsOf(byCopy), stride, *stamp, at, colour, nullptr);
        }
    }
    for (auto& [stamp, at] : placed) {
        stamp->usable = stamp->usable && sameWithin(byToolkit, byCopy, stamp->area.translated(at));
    }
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
    table.colours.emplace_back(colour, holds(table, glyph, stamp, colour));
    return table.colours.back().second;
}

}  // namespace

void GlyphStamp::startPaint() { ++ThreadFontData<Tables>::get().paints; }

std::size_t GlyphStamp::plainBytesHeld() { return ThreadFontData<Tables>::get().plainPixels * sizeof(quint32); }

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
        own.plainPixels = 0;
    }
    const auto* target = static_cast<const QImage*>(painter->paintEngine()->paintDevice());
    const QRgb colour = pen.color().rgba();
    Table& table = tableOf(font, target->format(), painter->renderHints());
    const QTransform& device = painter->deviceTransform();
    const QPoint shift(static_cast<int>(device.dx()), static_cast<int>(device.dy()));
    // A run its positions keep from the copies neither makes copies nor counts as meeting its glyphs.
    for (const QPointF& position : positions) {
        if (!wholePixels(position) || position.x() == 0 || position.x() + shift.x() == 0) {
            return false;
        }
    }
    // A glyph met for the first time is left to the toolkit; one met again
    // in a later paint gets its copy.
    std::vector<Stamp*>& stamps = own.run;
    stamps.clear();
    std::vector<Stamp*>& making = own.makingStamps;
    making.clear();
    own.making.resize(0);
    for (int i = 0; i < glyphs.size(); ++i) {
        const auto [at, inserted] = table.stamps.try_emplace(glyphs[i]);
        Stamp& stamp = at->second;
        if (inserted) {
            ++own.stamps;
            stamp.met = own.paints;
        }
        if (!stamp.made && stamp.met != own.paints) {
            stamp.made = true;  // once in the run, though the glyph repeat in it
            own.making.append(glyphs[i]);
            making.push_back(&stamp);
        }
        stamps.push_back(&stamp);
    }
    if (!making.empty()) {
        makeStamps(table, own.making, making, colour);
    }
    // A glyph met for the first time in this paint, or whose copy cannot give
    // its pixels here, is drawn by the toolkit; the others from their copies,
    // in the run's order, so that where neighbours overlap each blends over
    // the one before as in the toolkit's run.
    std::vector<char>& byCopy = own.byCopy;
    byCopy.assign(static_cast<std::size_t>(glyphs.size()), 0);
    bool anyByCopy = false;
    for (int i = 0; i < glyphs.size(); ++i) {
        const Stamp& stamp = *stamps[static_cast<std::size_t>(i)];
        // A copy reaching out of the open area leaves the run to the toolkit.
        if (stamp.width > 0 &&
            !open.contains(QRect(positions[i].toPoint() + stamp.offset, QSize(stamp.width, stamp.height)))) {
            return false;
        }
        const bool freshGlyph = !stamp.made && stamp.met == own.paints;
        if (freshGlyph || !stamp.usable || !colourHolds(table, colour, glyphs[i], stamp)) {
            continue;
        }
        byCopy[static_cast<std::size_t>(i)] = 1;
        anyByCopy = true;
    }
    if (!anyByCopy) {
        return false;
    }
    quint32* pixels = pixelsOf(*target);
    const qsizetype stride = target->bytesPerLine() / 4;
    for (int i = 0; i < glyphs.size();) {
        if (byCopy[static_cast<std::size_t>(i)] == 0) {
            int end = i + 1;
            while (end < glyphs.size() && byCopy[static_cast<std::size_t>(end)] == 0) {
                ++end;
            }
            QGlyphRun run;
            run.setRawFont(font);
            run.setGlyphIndexes(glyphs.mid(i, end - i));
            run.setPositions(positions.mid(i, end - i));
            painter->drawGlyphRun(QPointF(0, 0), run);
            i = end;
            continue;
        }
        Stamp& stamp = *stamps[static_cast<std::size_t>(i)];
        ++i;
        if (stamp.width == 0) {
            continue;
        }
        const QPoint at = positions[i - 1].toPoint() + shift;
        const Over* over = overOf(own, pixels, stride, stamp, at, colour);
        if (over != nullptr) {
            keepPlain(own, stamp, colour, *over);
        }
        blend(pixels, stride, stamp, at, colour, over);
    }
    return true;
}
