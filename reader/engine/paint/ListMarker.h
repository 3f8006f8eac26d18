#pragma once

#include <QString>

// What a list line shows in front of its first area, by the list-style type
// of its paragraph.
class ListMarker {
public:
    static constexpr int Disc = 2;
    static constexpr int Circle = 3;
    static constexpr int Square = 4;
    static constexpr int Decimal = 5;
    static constexpr int DecimalLeadingZero = 6;
    static constexpr int LowerRoman = 7;
    static constexpr int UpperRoman = 8;
    static constexpr int LowerAlpha = 9;
    static constexpr int UpperAlpha = 10;
    static constexpr int LowerGreek = 11;
    static constexpr int LowerLatin = 12;
    static constexpr int UpperLatin = 13;
    static constexpr int CjkIdeographic = 17;

    // The marker text for the item number; empty for the drawn shapes and
    // unknown types. A number beyond the letter, Chinese or Roman tables
    // shows as a decimal marker, so every item stays numbered.
    static QString text(int type, int number);
    // The room between a marker text's end and the item's first character;
    // none after a Chinese numeral, whose enumeration comma closes it.
    static int gap(int type, int fontSize);

    // "A" to "Z", then "AA" to "AZ" for 1 to 52; empty outside.
    static QString toLatin(int number);
    // "一、" to "二十、" for 1 to 20; empty outside.
    static QString toChinese(int number);
    // 1 to 3999; empty outside.
    static QString toRoman(int number);
};
