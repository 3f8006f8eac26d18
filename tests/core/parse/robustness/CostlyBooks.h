#pragma once

// Small books built to cost a reader time or memory out of all proportion to
// their size: one huge XML token, many <style> elements, deep nesting, wide
// table rows and long list items, spines that repeat their work, and a TXT
// book made of headings. Each generator takes its size, so the tests build
// them small and the benchmark at full size (divisor 1 in costlyBooks).
#include "tests/core/parse/robustness/HostileBooks.h"

#include <functional>
#include <string>
#include <vector>

namespace hostile {

struct CostlyBook {
    std::string name;
    std::string extension;  // "epub" or "txt"
    // Builds the book's bytes (some take a moment at full size).
    std::function<std::string()> make;
    // Read through the import reader (metadata and cover) instead of opened.
    bool viaImport = false;
};

// The package of a one-chapter book whose spine may repeat or list other items.
inline std::string costlyPackage(const std::string& manifestItems, const std::string& spineItems)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"uid\">\n"
           "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Costly</dc:title>"
           "<dc:creator>Tester</dc:creator><dc:identifier id=\"uid\">costly</dc:identifier></metadata>\n"
           "<manifest>" + manifestItems + "</manifest>\n<spine>" + spineItems + "</spine>\n</package>\n";
}

inline std::string chapterItem(const std::string& id, const std::string& href)
{
    return "<item id=\"" + id + "\" href=\"" + href + "\" media-type=\"application/xhtml+xml\"/>";
}

inline std::string chapterPage(const std::string& body, const std::string& head = std::string())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
           "<head><title>c</title>" + head + "</head>\n<body>\n" + body + "\n</body>\n</html>\n";
}

// A book of one chapter, its spine naming it repeats times.
inline EpubFiles oneChapterEpub(const std::string& chapter, int repeats = 1)
{
    EpubFiles book;
    book.at("mimetype") = "application/epub+zip";
    book.at("META-INF/container.xml") =
        "<?xml version=\"1.0\"?>\n<container version=\"1.0\" "
        "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
        "<rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles></container>\n";
    book.at("OEBPS/content.opf") =
        costlyPackage(chapterItem("c", "c.xhtml"), repeat("<itemref idref=\"c\"/>", static_cast<std::size_t>(repeats)));
    book.at("OEBPS/c.xhtml") = chapter;
    return book;
}

// Text for comments and paragraphs: no "--", no markup.
inline std::string filler(std::size_t bytes)
{
    std::string text = repeat("the quick brown fox jumps over the lazy dog. ", bytes / 45 + 1);
    text.resize(bytes);
    return text;
}

// Case 1: one XML token far larger than any read piece.
inline std::string hugeCommentChapter(std::size_t bytes)
{
    return oneChapterEpub(chapterPage("<p>before</p><!--" + filler(bytes) + "--><p>after</p>")).zip();
}

inline std::string hugeCommentPackage(std::size_t bytes)
{
    EpubFiles book = oneChapterEpub(chapterPage("<p>text</p>"));
    std::string& opf = book.at("OEBPS/content.opf");
    // Before the metadata, which is all the import reader reads.
    opf.insert(opf.find("<metadata"), "<!--" + filler(bytes) + "-->");
    return book.zip();
}

inline std::string hugeStyleAttribute(std::size_t declarations)
{
    return oneChapterEpub(chapterPage("<p style=\"" + repeat("color:red;", declarations) + "\">styled</p>")).zip();
}

// Case 2: every <style> element adds a style map of its own.
inline std::string manyStyleElements(std::size_t count, int paragraphs = 1000)
{
    std::string head;
    for (std::size_t i = 0; i < count; ++i) {
        head += "<style>p.c" + std::to_string(i) + " { margin-left: 1em; }</style>";
    }
    std::string body;
    for (int i = 0; i < paragraphs; ++i) {
        body += "<p class=\"c" + std::to_string(i) + "\"><span>text " + std::to_string(i) + "</span></p>";
    }
    return oneChapterEpub(chapterPage(body, head)).zip();
}

// Case 3: nested elements, each one kept open by the tokenizer.
inline std::string deepNesting(std::size_t depth)
{
    return oneChapterEpub(chapterPage(repeat("<div>", depth) + "deep" + repeat("</div>", depth))).zip();
}

// Case 4: a row or an item recorded whole before it is written.
inline std::string wideTableRow(std::size_t cells)
{
    return oneChapterEpub(chapterPage("<table><tr>" + repeat("<td>c</td>", cells) + "</tr></table><p>after</p>"))
        .zip();
}

inline std::string longListItem(std::size_t paragraphs)
{
    return oneChapterEpub(chapterPage("<ul><li>" + repeat("<p>p</p>", paragraphs) + "</li></ul><p>after</p>")).zip();
}

// Case 5: the spine multiplies the work of one small entry.
inline std::string repeatedSpine(int entries, std::size_t chapterBytes)
{
    std::string body;
    while (body.size() < chapterBytes) {
        body += "<p>" + filler(200) + "</p>\n";
    }
    return oneChapterEpub(chapterPage(body), entries).zip();
}

// Many directory records naming one entry's data under different names, each
// its own spine entry.
inline std::string sharedEntryData(int records, std::size_t chapterBytes)
{
    EpubFiles book = oneChapterEpub(chapterPage("<p>" + filler(chapterBytes) + "</p>"));
    std::string manifest;
    std::string spine;
    for (int i = 0; i < records; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "c%05d.xhtml", i);
        manifest += chapterItem("c" + std::to_string(i), name);
        spine += "<itemref idref=\"c" + std::to_string(i) + "\"/>";
    }
    book.at("OEBPS/content.opf") = costlyPackage(manifest, spine);
    // The chapter's own name has the same length as the copies' names.
    EpubFiles renamed;
    for (auto& [name, data] : book.entries) {
        renamed.at(name == "OEBPS/c.xhtml" ? "OEBPS/c00000.xhtml" : name) = data;
    }
    std::string bytes = renamed.zip();
    const ZipLayout layout(bytes);
    const std::size_t last = layout.centralRecords.back();
    const std::string record = bytes.substr(last, layout.endRecord - last);
    std::string copies;
    for (int i = 1; i < records; ++i) {
        std::string copy = record;
        char name[32];
        std::snprintf(name, sizeof name, "c%05d", i);
        copy.replace(46 + 6, 6, name);
        copies += copy;
    }
    std::string end = bytes.substr(layout.endRecord);
    write16(end, 8, read16(end, 8) + static_cast<std::uint32_t>(records - 1));
    write16(end, 10, read16(end, 10) + static_cast<std::uint32_t>(records - 1));
    write32(end, 12, read32(end, 12) + static_cast<std::uint32_t>(copies.size()));
    return bytes.substr(0, layout.endRecord) + copies + end;
}

// Case 6: a TXT book whose every line looks like a chapter heading.
inline std::string headingsOnlyTxt(std::size_t bytes)
{
    std::string text;
    // Up to three numerals make a heading.
    for (int i = 0; text.size() < bytes; ++i) {
        text += "第" + std::to_string(i % 999 + 1) + "章\n";
    }
    return text;
}

// All cases at the sizes their costs are quoted at, divided by divisor.
inline std::vector<CostlyBook> costlyBooks(std::size_t divisor)
{
    const auto n = [divisor](std::size_t full) { return std::max<std::size_t>(1, full / divisor); };
    return {
        {"comment-in-chapter", "epub", [=] { return hugeCommentChapter(n(8u << 20)); }},
        {"comment-in-package", "epub", [=] { return hugeCommentPackage(n(8u << 20)); }, true},
        {"style-attribute", "epub", [=] { return hugeStyleAttribute(n(400000)); }},
        {"style-elements", "epub", [=] { return manyStyleElements(n(40000)); }},
        {"deep-nesting", "epub", [=] { return deepNesting(n(8000000)); }},
        // Within the parse budget: cut short at the depth bound instead.
        {"deep-nesting-1m", "epub", [=] { return deepNesting(n(1000000)); }},
        {"wide-row", "epub", [=] { return wideTableRow(n(400000)); }},
        {"long-item", "epub", [=] { return longListItem(n(600000)); }},
        {"spine-repeats", "epub", [=] { return repeatedSpine(static_cast<int>(n(10000)), 2048); }},
        {"spine-big-chapter", "epub", [=] { return repeatedSpine(static_cast<int>(n(200)), n(1u << 20)); }},
        {"shared-entry-data", "epub", [=] { return sharedEntryData(static_cast<int>(n(200)), n(1u << 20)); }},
        {"txt-headings", "txt", [=] { return headingsOnlyTxt(n(3u << 20)); }},
    };
}

} // namespace hostile
