#pragma once

#include "core/foundation/css/TextStyle.h"

#include <QColor>

#include <memory>
#include <string>

// The engine's decoded form of one style entry of the block data: what layout
// and painting read for colours, flags, list and table values and lengths.
// A length that the entry does not set stays at value 0 with the unit -1.
class QTTextStyle {
public:
    QTTextStyle();
    ~QTTextStyle();
    QTTextStyle(const QTTextStyle&) = delete;
    QTTextStyle& operator=(const QTTextStyle&) = delete;

    // Decodes the length bytes at start of data as one style body.
    void init(const char* data, long start, int length);
    void init(const std::string* body);

    // Sets the length of a key from 100 to 118; other keys are ignored.
    void initFeatureValue(int key, float number, TextStyle::SizeUnit unit);
    // Sets the colour of key 51, 52 or 54 to 57 from a non-empty text.
    void initFontStringValue(TextStyle::Style key, const std::string& value);
    // Bold (1), italic (2) or decorated (3).
    void initFontBooleanValue(int key, bool value);
    // Copies colours, background image, alignment, vertical align, the three
    // flags and the fifteen lengths; not list, table or border values.
    void setValue(const QTTextStyle* other);

    // Null for a text that does not start with "#" (the parse stores colour
    // names as "#rrggbb"); "transparent" has alpha 0; "#abc" is "#aabbcc"; a
    // text Qt does not accept gives an invalid colour.
    static std::unique_ptr<QColor> parseColor(const std::string& text);

    // The length of a key from 100 to 118, or null.
    TextStyle::Unit* getUnit(int key);
    const TextStyle::Unit* getUnit(int key) const;

    QColor* getTextColor() const { return textColor.get(); }
    QColor* getBackgroundColor() const { return backgroundColor.get(); }
    const std::string* getBackgroundImage() const { return backgroundImage.get(); }
    // Left, top, right, bottom (0 to 3).
    QColor* getBorderColor(int side) const { return borderColors[side].get(); }
    int getBorderStyle(int side) const { return borderStyles[side]; }

    unsigned char alignment = 0;
    int verticalAlign = 0;
    int listStyleType = 0;
    int colspan = 0;
    int rowspan = 0;
    int listItemNumber = -1;
    // The base direction the markup gives a block (TextStyle's direction
    // codes: left to right or right to left), 0 when it gives none.
    int direction = 0;
    // The text's language (a BCP 47 tag), which chooses its hyphenation.
    std::string language;
    bool bold = false;
    bool italic = false;
    bool decorated = false;

    TextStyle::Unit fontSize{0, TextStyle::UNDEFINED};
    TextStyle::Unit width{0, TextStyle::UNDEFINED};
    TextStyle::Unit height{0, TextStyle::UNDEFINED};
    TextStyle::Unit padding{0, TextStyle::UNDEFINED};
    TextStyle::Unit paddingLeft{0, TextStyle::UNDEFINED};
    TextStyle::Unit paddingTop{0, TextStyle::UNDEFINED};
    TextStyle::Unit paddingRight{0, TextStyle::UNDEFINED};
    TextStyle::Unit paddingBottom{0, TextStyle::UNDEFINED};
    TextStyle::Unit margin{0, TextStyle::UNDEFINED};
    TextStyle::Unit marginLeft{0, TextStyle::UNDEFINED};
    TextStyle::Unit marginTop{0, TextStyle::UNDEFINED};
    TextStyle::Unit marginRight{0, TextStyle::UNDEFINED};
    TextStyle::Unit marginBottom{0, TextStyle::UNDEFINED};
    TextStyle::Unit textIndent{0, TextStyle::UNDEFINED};
    TextStyle::Unit lineHeight{0, TextStyle::UNDEFINED};
    // Left, top, right, bottom.
    TextStyle::Unit borderWidths[4]{{0, TextStyle::UNDEFINED},
                                    {0, TextStyle::UNDEFINED},
                                    {0, TextStyle::UNDEFINED},
                                    {0, TextStyle::UNDEFINED}};

private:
    // Reads the body item by item by key (see BLOCK_FORMAT.md); a malformed
    // item ends the decoding and keeps what was read before it.
    void parserStyle(const unsigned char* body, std::size_t length);
    void setNumber(int key, int value);

    std::unique_ptr<QColor> textColor;
    std::unique_ptr<QColor> backgroundColor;
    std::unique_ptr<std::string> backgroundImage;
    int borderStyles[4] = {0, 0, 0, 0};
    std::unique_ptr<QColor> borderColors[4];
};
