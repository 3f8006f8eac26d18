#pragma once

#include "tests/support/ZipFixture.h"

#include <string>

// The text of the one paragraph of longParagraphEpub: characters Chinese
// characters and marks, a sentence repeated.
inline std::string longParagraphText(int characters)
{
    // Eighteen characters of three UTF-8 bytes each.
    const std::string sentence = "他走了很远的路，路上看见许多山和河。";
    const int perSentence = 18;
    std::string text;
    text.reserve(static_cast<std::size_t>(characters) * 3);
    for (int made = 0; made < characters; made += perSentence) {
        text += made + perSentence <= characters ? sentence : sentence.substr(0, 3 * (characters - made));
    }
    return text;
}

// An EPUB whose single chapter is this one paragraph's markup (inside <p>),
// written to path; returns the path.
inline std::string oneParagraphEpub(const std::string& path, const std::string& markup)
{
    return ZipFixture::epub("OEBPS/content.opf")
        .deflated("OEBPS/Text/c0.xhtml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                         "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>p</title></head>\n"
                                         "<body><p>" + markup + "</p></body></html>\n")
        .deflated("OEBPS/content.opf",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
                  "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>One paragraph</dc:title>"
                  "</metadata>\n<manifest>\n<item id=\"c0\" href=\"Text/c0.xhtml\" "
                  "media-type=\"application/xhtml+xml\"/>\n</manifest>\n<spine>\n<itemref idref=\"c0\"/>\n"
                  "</spine>\n</package>\n")
        .writeTo(path);
}

// An EPUB whose single chapter is one paragraph of that many characters.
inline std::string longParagraphEpub(const std::string& path, int characters)
{
    return oneParagraphEpub(path, longParagraphText(characters));
}
