/*
 * Decodes a style body, a run of 16-bit units, into the fields that layout and painting read.
 * parserStyle splits it into items of key, colon, value and semicolon, then passes small numbers
 * to setNumber, lengths to initFeatureValue and colours to initFontStringValue. Decoding does not
 * reset the fields first, so a second init lays its items over those of the first.
 */
#include "reader/engine/style/QTTextStyle.h"

#include <QByteArray>
#include <QDebug>

namespace {

constexpr unsigned Colon = 0x3A;
constexpr unsigned Semicolon = 0x3B;
constexpr unsigned MaxSizeUnit = TextStyle::CH;
constexpr unsigned LanguageKey = 58;
constexpr unsigned DirectionKey = 13;

}  // namespace

QTTextStyle::QTTextStyle() = default;

QTTextStyle::~QTTextStyle() = default;

void QTTextStyle::init(const char* data, long start, int length)
{
    if (data == nullptr || length <= 0) {
        return;
    }
    // start is a byte offset, and the caller must make sure that start + length stays inside data;
    // only null data and a length of 0 or less are caught here.
    parserStyle(reinterpret_cast<const unsigned char*>(data) + start, static_cast<std::size_t>(length));
}

void QTTextStyle::init(const std::string* body)
{
    if (body != nullptr && !body->empty()) {
        parserStyle(reinterpret_cast<const unsigned char*>(body->data()), body->size());
    }
}

void QTTextStyle::parserStyle(const unsigned char* body, std::size_t length)
{
    // An odd last byte is ignored: 9 bytes give 4 units.
    const std::size_t count = length / 2;
    // The low byte comes first, so the bytes 3A 00 read as the colon. Reading byte by byte also
    // means that body needs no alignment.
    auto unit = [body](std::size_t i) { return static_cast<unsigned>(body[2 * i] | (body[2 * i + 1] << 8)); };
    std::size_t i = 0;
    while (i + 1 < count) {
        const unsigned key = unit(i);
        if (unit(i + 1) != Colon) {
            return;
        }
        i += 2;
        // Keys up to 13 are read by position. The units 11, 58, 3, 59 set rowspan to 3: i stands
        // on the 3, i + 1 on the semicolon, and adding 2 reaches the next key.
        if (key <= DirectionKey) {
            // One unit of value whatever it holds (58 and 59 included), then ";".
            if (i + 1 >= count || unit(i + 1) != Semicolon) {
                return;
            }
            setNumber(static_cast<int>(key), static_cast<int>(unit(i)));
            i += 2;
            continue;
        }
        std::string value;
        while (i < count && unit(i) != Semicolon) {
            // One byte is kept per unit, so a text value holds as many bytes as it had units.
            value += static_cast<char>(unit(i) & 0xFF);
            ++i;
        }
        if (i == count) {
            return;  // the last item lacks its ";"
        }
        ++i;
        // Key 50 has the shape of a length and is checked like one, but its value is not stored.
        if (key == 50 || (key >= TextStyle::FirstStyle && key <= TextStyle::LastStyle)) {
            if (value.empty()) {
                continue;
            }
            // The last unit is the size unit; its high byte went with the low one.
            const unsigned sizeUnit = unit(i - 2);
            if (sizeUnit > MaxSizeUnit) {
                continue;
            }
            bool ok = false;
            // The size unit is cut off before the conversion: the units "1", "2" and a size unit
            // make a value of 3 bytes, of which "12" is converted. A value of nothing but the size
            // unit leaves an empty text, which fails and skips the item.
            const double number = QByteArray(value.data(), static_cast<int>(value.size()) - 1).toDouble(&ok);
            if (!ok || key == 50) {
                continue;
            }
            // An explicit 0 is passed on as 0.00001, which differs from the 0 of a length that was
            // never set.
            initFeatureValue(static_cast<int>(key), static_cast<float>(number) + 0.00001f,
                             static_cast<TextStyle::SizeUnit>(sizeUnit));
        } else if (key == 53) {
            backgroundImage = std::make_unique<std::string>(value);
        } else if (key == LanguageKey) {
            language = value;
        } else {
            // Keys without a colour field end up here too and are ignored there, so an unknown
            // text key does not stop the decoding.
            initFontStringValue(static_cast<TextStyle::Style>(key), value);
        }
    }
}

void QTTextStyle::setNumber(int key, int value)
{
    switch (key) {
    case 0:
        // Only the low byte of the 16-bit value is kept.
        alignment = static_cast<unsigned char>(value);
        break;
    case 1:
    case 2:
    case 3:
        initFontBooleanValue(key, value > 0);
        break;
    case 4:
        verticalAlign = value;
        break;
    case 5:
        listStyleType = value;
        break;
    case 6:
        listItemNumber = value;
        break;
    case 7:
    case 8:
    case 9:
    case 10:
        // Keys 7 to 10 are left, top, right and bottom: key 9 gives index 2, the right side.
        borderStyles[key - 7] = value;
        break;
    case 11:
        rowspan = value;
        if (value >= 11) {
            qDebug().noquote() << QStringLiteral("Rowspan : %1").arg(value);
        }
        break;
    case 12:
        colspan = value;
        if (value >= 11) {
            qDebug().noquote() << QStringLiteral("Colspan : %1").arg(value);
        }
        break;
    case DirectionKey:
        direction = value;
        break;
    default:
        break;
    }
}

TextStyle::Unit* QTTextStyle::getUnit(int key)
{
    // Casting const away is valid because this overload runs on a non-const object; the key table
    // then exists only once.
    return const_cast<TextStyle::Unit*>(static_cast<const QTTextStyle*>(this)->getUnit(key));
}

const TextStyle::Unit* QTTextStyle::getUnit(int key) const
{
    switch (key) {
    case TextStyle::PADDING: return &padding;
    case TextStyle::PADDING_LEFT: return &paddingLeft;
    case TextStyle::PADDING_TOP: return &paddingTop;
    case TextStyle::PADDING_RIGHT: return &paddingRight;
    case TextStyle::PADDING_BOTTOM: return &paddingBottom;
    case TextStyle::MARGIN: return &margin;
    case TextStyle::MARGIN_LEFT: return &marginLeft;
    case TextStyle::MARGIN_TOP: return &marginTop;
    case TextStyle::MARGIN_RIGHT: return &marginRight;
    case TextStyle::MARGIN_BOTTOM: return &marginBottom;
    case TextStyle::FONT_SIZE: return &fontSize;
    case TextStyle::TEXT_INDENT: return &textIndent;
    case TextStyle::LINE_HEIGHT: return &lineHeight;
    case TextStyle::WIDTH: return &width;
    case TextStyle::HEIGHT: return &height;
    case TextStyle::BORDER_LEFT_WIDTH: return &borderWidths[0];
    case TextStyle::BORDER_TOP_WIDTH: return &borderWidths[1];
    case TextStyle::BORDER_RIGHT_WIDTH: return &borderWidths[2];
    case TextStyle::BORDER_BOTTOM_WIDTH: return &borderWidths[3];
    default: return nullptr;
    }
}

void QTTextStyle::initFeatureValue(int key, float number, TextStyle::SizeUnit unit)
{
    if (TextStyle::Unit* length = getUnit(key)) {
        length->value = number;
        length->unit = unit;
    }
}

void QTTextStyle::initFontStringValue(TextStyle::Style key, const std::string& value)
{
    if (value.empty()) {
        return;
    }
    switch (static_cast<int>(key)) {
    case 51:
        textColor = parseColor(value);
        break;
    case 52:
        backgroundColor = parseColor(value);
        break;
    case 54:
    case 55:
    case 56:
    case 57:
        // Keys 54 to 57 follow the same side order, so 56 gives index 2, the right side. A text
        // that parseColor refuses replaces an earlier colour with null.
        borderColors[key - 54] = parseColor(value);
        break;
    default:
        break;
    }
}

void QTTextStyle::initFontBooleanValue(int key, bool value)
{
    if (key == 1) {
        bold = value;
    } else if (key == 2) {
        italic = value;
    } else if (key == 3) {
        decorated = value;
    }
}

void QTTextStyle::setValue(const QTTextStyle* other)
{
    // Colours and the image are cloned because each style owns its own; a null in other clears the
    // one here.
    textColor = other->textColor ? std::make_unique<QColor>(*other->textColor) : nullptr;
    backgroundColor = other->backgroundColor ? std::make_unique<QColor>(*other->backgroundColor) : nullptr;
    backgroundImage = other->backgroundImage ? std::make_unique<std::string>(*other->backgroundImage) : nullptr;
    alignment = other->alignment;
    verticalAlign = other->verticalAlign;
    bold = other->bold;
    italic = other->italic;
    decorated = other->decorated;
    // The result of getUnit is dereferenced unchecked, so every key in this span must have a case
    // there.
    for (int key = TextStyle::FirstStyle; key <= TextStyle::HEIGHT; ++key) {
        *getUnit(key) = *other->getUnit(key);
    }
}

std::unique_ptr<QColor> QTTextStyle::parseColor(const std::string& text)
{
    if (text == "transparent") {
        auto color = std::make_unique<QColor>(0, 0, 0);
        color->setAlpha(0);
        return color;
    }
    if (text.empty() || text[0] != '#') {
        return nullptr;
    }
    std::string full = text;
    // The short form doubles each digit: "#1af" becomes "#11aaff".
    if (text.size() == 4) {
        full = {'#', text[1], text[1], text[2], text[2], text[3], text[3]};
    }
    auto color = std::make_unique<QColor>();
    color->setNamedColor(QString::fromLatin1(full.data(), static_cast<int>(full.size())));
    return color;
}
