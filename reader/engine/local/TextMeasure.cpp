#include "reader/engine/local/TextMeasure.h"

#include "app/foundation/paint/FallbackFont.h"
#include "app/foundation/util/ThreadFontData.h"
#include "core/foundation/text/CharWidthClass.h"

#include <QFont>
#include <QFontMetrics>

#include <map>
#include <memory>
#include <unordered_map>

namespace {

struct Cache {
    std::map<std::pair<QString, int>, std::unique_ptr<QFontMetrics>> metrics;
    std::unordered_map<std::string, int> widths;
};

// Enough for the characters of several fonts and sizes; a reset beyond it
// keeps a long session from growing without bound.
constexpr std::size_t MaxWidths = 1 << 16;

Cache& threadCache() { return ThreadFontData<Cache>::get(); }

}  // namespace

const QFontMetrics& TextMeasure::metrics(const QString& family, int pixelSize)
{
    std::unique_ptr<QFontMetrics>& slot = threadCache().metrics[{family, pixelSize}];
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

int TextMeasure::width(const QString& readingFamily, int pixelSize, const std::string& utf8)
{
    if (utf8.empty()) {
        return 0;
    }
    // Layout measures a mark of ambiguous width only where it is narrow (a
    // wide one takes a cell): it is drawn with the narrow marks' face.
    const QString family = CharWidthClass::isAmbiguousMark(utf8) ? FallbackFont::narrowMarks() : readingFamily;
    Cache& threadData = threadCache();
    std::string key = family.toStdString();
    key += '\0';
    key += std::to_string(pixelSize);
    key += '\0';
    key += utf8;
    const auto found = threadData.widths.find(key);
    if (found != threadData.widths.end()) {
        return found->second;
    }
    const int result = metrics(family, pixelSize)
                           .horizontalAdvance(QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size())));
    if (threadData.widths.size() >= MaxWidths) {
        threadData.widths.clear();
    }
    threadData.widths.emplace(std::move(key), result);
    return result;
}
