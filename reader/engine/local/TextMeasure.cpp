#include "reader/engine/local/TextMeasure.h"

#include "app/foundation/paint/FallbackFont.h"
#include "app/foundation/util/ThreadFontData.h"
#include "core/foundation/text/CharWidthClass.h"

#include <QFont>
#include <QFontMetrics>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <unordered_map>

namespace {

// A toolkit font belongs to the thread that made it.
struct ThreadMetrics {
    std::map<std::pair<QString, int>, std::unique_ptr<QFontMetrics>> metrics;
};

// Widths are the same on every thread, so they are kept once for the process:
// a character is measured on the first thread that needs it, and the other
// parse threads neither measure it again nor build the font engines of its
// script (a fontconfig match for the face and each fallback, per thread).
// Descents alike: the page thread, which measures nothing the parse has not,
// would build the family's engines for its descent alone.
struct SharedWidths {
    std::shared_mutex lock;
    std::unordered_map<std::string, int> widths;
    std::map<std::pair<QString, int>, int> descents;
};

// Enough for the characters of several fonts and sizes; a reset beyond it
// keeps a long session from growing without bound.
constexpr std::size_t MaxWidths = 1 << 16;

// Never destroyed, so a thread still measuring while the process exits
// finds it in place.
SharedWidths& sharedWidths()
{
    static SharedWidths* const shared = new SharedWidths;
    return *shared;
}

}  // namespace

const QFontMetrics& TextMeasure::metrics(const QString& family, int pixelSize)
{
    std::unique_ptr<QFontMetrics>& slot = ThreadFontData<ThreadMetrics>::get().metrics[{family, pixelSize}];
    if (!slot) {
        QFont font;
        if (pixelSize > 0) {
            font.setPixelSize(pixelSize);
        }
        FallbackFont::setFamily(font, family);
        slot = std::make_unique<QFontMetrics>(font);
    }
    return *slot;
}

int TextMeasure::descent(const QString& family, int pixelSize)
{
    SharedWidths& shared = sharedWidths();
    std::pair<QString, int> key{family, pixelSize};
    {
        std::shared_lock<std::shared_mutex> reading(shared.lock);
        const auto found = shared.descents.find(key);
        if (found != shared.descents.end()) {
            return found->second;
        }
    }
    const int result = metrics(family, pixelSize).descent();
    std::unique_lock<std::shared_mutex> writing(shared.lock);
    shared.descents.emplace(std::move(key), result);
    return result;
}

int TextMeasure::width(const QString& readingFamily, int pixelSize, const std::string& utf8)
{
    if (utf8.empty()) {
        return 0;
    }
    // Layout measures a mark of ambiguous width only where it is narrow (a
    // wide one takes a cell): it is drawn with the narrow marks' face.
    const QString family = CharWidthClass::isAmbiguousMark(utf8) ? FallbackFont::narrowMarks() : readingFamily;
    SharedWidths& shared = sharedWidths();
    std::string key = family.toStdString();
    key += '\0';
    key += std::to_string(pixelSize);
    key += '\0';
    key += utf8;
    {
        std::shared_lock<std::shared_mutex> reading(shared.lock);
        const auto found = shared.widths.find(key);
        if (found != shared.widths.end()) {
            return found->second;
        }
    }
    // Measured outside the lock: two threads may both measure a new
    // character, with the same result.
    const QFontMetrics& measuring = metrics(family, pixelSize);
    const int result = measuring.horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
    // The layout sets the lines of this size on the family's descent: this
    // thread's engines give it at once, where the page thread would build
    // them for it alone.
    std::pair<QString, int> sized{family, pixelSize};
    std::optional<int> descentHere;
    if (family == readingFamily) {
        std::shared_lock<std::shared_mutex> reading(shared.lock);
        if (shared.descents.find(sized) == shared.descents.end()) {
            reading.unlock();
            descentHere = measuring.descent();
        }
    }
    std::unique_lock<std::shared_mutex> writing(shared.lock);
    if (shared.widths.size() >= MaxWidths) {
        shared.widths.clear();
        shared.descents.clear();
    }
    shared.widths.emplace(std::move(key), result);
    if (descentHere) {
        shared.descents.emplace(std::move(sized), *descentHere);
    }
    return result;
}
