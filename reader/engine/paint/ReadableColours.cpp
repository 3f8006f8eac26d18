#include "reader/engine/paint/ReadableColours.h"

#include "app/foundation/theme/PageStyle.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The linear value of each 8-bit sRGB channel, worked out once: every word
// of a painted page asks for a contrast, and pow() per channel made up a fifth
// of a page turn's processor time.
const std::array<double, 256>& linearChannels()
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int i = 0; i < 256; ++i) {
            const double v = i / 255.0;
            values[i] = v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        }
        return values;
    }();
    return table;
}

double luminance(const QColor& c)
{
    const std::array<double, 256>& linear = linearChannels();
    return 0.2126 * linear[c.red()] + 0.7152 * linear[c.green()] + 0.0722 * linear[c.blue()];
}

}  // namespace

ReadableColours::ReadableColours(const PageStyle& theme)
    : theme(theme),
      page(theme.backgroundColor.trimmed()),
      plain(theme.textColor.trimmed()),
      linkColour(theme.linkColor.trimmed())
{
}

double ReadableColours::contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

bool ReadableColours::keepsBackground(const QColor* book) const
{
    return book != nullptr && (theme.isDark == 0 || contrast(*book, plain) >= TextContrast);
}

QColor ReadableColours::behind(const QColor* own, const QColor* line) const
{
    if (keepsBackground(own)) {
        return *own;
    }
    return keepsBackground(line) ? *line : page;
}

QColor ReadableColours::text(const QColor* book, bool link, const QColor& background) const
{
    if (theme.isEInk) {
        return plain;
    }
    if (theme.isDark == 0) {
        // A light page keeps the book's colours, unless one fades into what
        // it is drawn on (a link colour on a coloured bar, a pale heading).
        const QColor wanted = book != nullptr ? *book : link ? linkColour : plain;
        // A theme that names no page colour leaves nothing to measure against.
        if (!background.isValid() || contrast(wanted, background) >= TextContrast) {
            return wanted;
        }
        if (link && contrast(linkColour, background) >= TextContrast) {
            return linkColour;
        }
        return standingOut(background);
    }
    const double least = link ? LinkContrast : TextContrast;
    if (book != nullptr && contrast(*book, background) >= least) {
        return *book;
    }
    if (link && contrast(linkColour, background) >= least) {
        return linkColour;
    }
    return standingOut(background);
}

QColor ReadableColours::standingOut(const QColor& background) const
{
    if (contrast(plain, background) >= TextContrast) {
        return plain;
    }
    // A book background the theme's text cannot be read on either.
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    return contrast(black, background) >= contrast(white, background) ? black : white;
}
