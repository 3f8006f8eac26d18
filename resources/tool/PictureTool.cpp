// Build-time tool: renders one SVG picture source into a PNG (or a JPEG, or
// with the suffix ".pixels" its pixels as PixelPicture stores them).
//
//   lumenary_picture_tool SOURCE.svg OUTPUT.png [THEME [selected]]
//
// With a theme key ("1" to "5") the colour placeholders {{field}} and
// {{plainField|selectedField}} are replaced by that theme's colours before
// rendering (the second name for the selected picture). The PNG has the size of
// the root element's width and height in pixels, 24 x 24 when they are absent.
// See resources/README.md.
#include "app/foundation/pixmap/PixelPicture.h"
#include "app/foundation/theme/ThemeService.h"

#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kDefaultSize = 24;

int fail(const QString& message) {
    std::fprintf(stderr, "lumenary_picture_tool: %s\n", qPrintable(message));
    return 1;
}

// Whole pixels from "24" or "24px"; 0 for anything else.
int pixels(QStringRef value) {
    QString text = value.toString().trimmed();
    if (text.endsWith("px")) text.chop(2);
    bool ok = false;
    const int n = text.toInt(&ok);
    return ok && n > 0 ? n : 0;
}

QSize pictureSize(const QByteArray& svg) {
    QXmlStreamReader reader(svg);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement) {
            const int w = pixels(reader.attributes().value("width"));
            const int h = pixels(reader.attributes().value("height"));
            return w > 0 && h > 0 ? QSize(w, h) : QSize(kDefaultSize, kDefaultSize);
        }
    }
    return QSize();
}

// Replaces every placeholder; an error text when a name is no colour field.
QString recolour(QByteArray& svg, const PageStyle* style, bool selected) {
    static const QRegularExpression placeholder(R"(\{\{\s*([A-Za-z0-9]+)\s*(?:\|\s*([A-Za-z0-9]+)\s*)?\}\})");
    QString text = QString::fromUtf8(svg);
    QString out;
    int last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        if (!style) return "colour placeholder " + match.captured(0) + " in a picture without a theme";
        const QString name = selected && !match.captured(2).isEmpty()
                                 ? match.captured(2) : match.captured(1);
        const QString colour = ThemeService::colorByName(*style, name).trimmed();
        if (colour.isEmpty()) return "unknown theme colour " + name;
        out += text.midRef(last, match.capturedStart() - last);
        out += colour;
        last = match.capturedEnd();
    }
    out += text.midRef(last);
    svg = out.toUtf8();
    return QString();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3 || argc > 5) return fail("usage: SOURCE.svg OUTPUT.png [THEME [selected]]");
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    const bool selected = argc == 5 && QByteArray(argv[4]) == "selected";
    if (argc == 5 && !selected) return fail("the fourth argument can only be \"selected\"");

    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) return fail("cannot read " + source);
    QByteArray svg = file.readAll();

    const PageStyle* style = nullptr;
    if (argc >= 4) {
        ThemeService().initTheme();
        style = ThemeService::getPageStyleMap()->value(QString::fromLocal8Bit(argv[3]));
        if (!style) return fail(QString("no theme ") + argv[3]);
    }
    const QString error = recolour(svg, style, selected);
    if (!error.isEmpty()) return fail(source + ": " + error);

    const QSize size = pictureSize(svg);
    QSvgRenderer renderer(svg);
    if (!size.isValid() || !renderer.isValid()) return fail(source + ": not a valid SVG picture");

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // A picture without transparency is stored without an alpha channel: the
    // application loads it as it draws it, with no conversion on loading.
    bool opaque = true;
    for (int y = 0; opaque && y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        opaque = std::all_of(row, row + image.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; });
    }
    // Premultiplied pixels of full alpha are RGB32's own: relabelled, not
    // converted (Qt converts a large picture on pool threads, which a
    // ThreadSanitizer build of this tool reports as races inside Qt).
    if (opaque) image.reinterpretAsFormat(QImage::Format_RGB32);
    if (target.endsWith(QLatin1String(".pixels"))) {
        QFile out(target);
        if (!out.open(QIODevice::WriteOnly) || out.write(PixelPicture::encode(image)) < 0) {
            return fail("cannot write " + target);
        }
        return 0;
    }
    // The target's suffix names the format (a JPEG keeps no transparency: draw a background).
    if (!image.save(target)) return fail("cannot write " + target);
    return 0;
}
