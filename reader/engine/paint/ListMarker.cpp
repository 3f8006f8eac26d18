/*
 * Turns an item number into marker text: text() picks the numbering by type, the converters return
 * an empty string outside their range, and text() then falls back to decimal digits.
 */
#include "reader/engine/paint/ListMarker.h"

namespace {

const char* const ChineseNumerals[] = {"一、",   "二、",   "三、",   "四、",   "五、",   "六、",   "七、",
                                       "八、",   "九、",   "十、",   "十一、", "十二、", "十三、", "十四、",
                                       "十五、", "十六、", "十七、", "十八、", "十九、", "二十、"};

QString decimal(int number) { return QString::number(number) + QLatin1Char('.'); }

// Empty means the converter has no form for the number: 53 as a letter becomes "53.", 0 as a Roman
// numeral "0.".
QString withStop(const QString& marker, int number) { return marker.isEmpty() ? decimal(number) : marker + '.'; }

}  // namespace

QString ListMarker::toLatin(int number)
{
    if (number < 1 || number > 52) {
        return QString();
    }
    // 28 gives (28 - 1) % 26 = 1, the letter B, and so "AB". The prefix is a fixed A, hence the
    // limit of 52.
    const QChar letter('A' + (number - 1) % 26);
    return number <= 26 ? QString(letter) : QStringLiteral("A") + letter;
}

QString ListMarker::toChinese(int number)
{
    return number < 1 || number > 20 ? QString() : QString::fromUtf8(ChineseNumerals[number - 1]);
}

QString ListMarker::toRoman(int number)
{
    static const char* const thousands[] = {"", "M", "MM", "MMM"};
    static const char* const hundreds[] = {"", "C", "CC", "CCC", "CD", "D", "DC", "DCC", "DCCC", "CM"};
    static const char* const tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    if (number < 1 || number > 3999) {
        return QString();
    }
    // Each decimal digit picks its own entry and a zero picks the empty one: 1994 joins M, CM, XC
    // and IV.
    return QString::fromLatin1(thousands[number / 1000]) + hundreds[number / 100 % 10] + tens[number / 10 % 10] +
           units[number % 10];
}

QString ListMarker::text(int type, int number)
{
    switch (type) {
    case Decimal: return decimal(number);
    case DecimalLeadingZero: return QStringLiteral("0%1").arg(number) + '.';
    case LowerRoman: return withStop(toRoman(number).toLower(), number);
    case UpperRoman: return withStop(toRoman(number), number);
    case LowerAlpha:
    case LowerGreek:
    case LowerLatin: return withStop(toLatin(number).toLower(), number);
    case UpperAlpha:
    case UpperLatin: return withStop(toLatin(number), number);
    case CjkIdeographic: {
        const QString numeral = toChinese(number);
        // The numeral brings its own closing mark, so no full stop is added; 21 has no numeral and
        // shows "21.".
        return numeral.isEmpty() ? decimal(number) : numeral;
    }
    default: return QString();
    }
}

// Integer division: a font size of 20 gives 6.
int ListMarker::gap(int type, int fontSize) { return type == CjkIdeographic ? 0 : fontSize / 3; }
