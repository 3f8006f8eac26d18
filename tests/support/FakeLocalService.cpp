/*
 * Answers size and text-width questions from a table and simple arithmetic, so layouts come out
 * the same without real fonts or images, and counts the questions asked.
 */
#include "tests/support/FakeLocalService.h"

ReaderImageSizeHY* FakeLocalService::getImageSize(Book*, const std::string&, const std::string& entry)
{
    ++imageSizeCount;
    auto found = jpegSizes.find(entry);
    return found == jpegSizes.end() ? new ReaderImageSizeHY() : new ReaderImageSizeHY(found->second);
}

int FakeLocalService::measureText(int fontSize, const std::string& text)
{
    ++measureCount;
    return widthOf(fontSize, text);
}

// At font size 20, "a" is 10, a dotless i 5 and a Chinese character 20. A byte that cannot lead a
// UTF-8 sequence is stepped over alone at full width.
int FakeLocalService::widthOf(int fontSize, const std::string& text)
{
    int width = 0;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length = 1;
        if (lead >= 0xF0 && lead <= 0xF7) {
            length = 4;
        } else if (lead >= 0xE0) {
            length = lead <= 0xEF ? 3 : 1;
        } else if (lead >= 0xC0) {
            length = 2;
        }
        // A dotless i, narrower than a hyphen as in real fonts, shows where
        // a hyphen takes the place of narrower letters.
        const bool dotlessI = text.compare(i, 2, "\xC4\xB1") == 0;
        width += dotlessI ? fontSize / 4 : lead < 0x80 ? fontSize / 2 : fontSize;
        i += length;
    }
    return width;
}
