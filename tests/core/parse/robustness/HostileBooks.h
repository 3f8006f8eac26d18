/*
 * Builds small books in memory and returns damaged copies of them as Variant values, whose bytes
 * are whole files ready to be written to disk. richEpub fills an EpubFiles with named entries; the
 * variant makers either copy it, edit some entries and pack it again, or pack it once and patch
 * the finished bytes at offsets found by ZipLayout. Many edits search for literal text that
 * richEpub and page write, such as "</head>" or toc="ncx", without checking that it was found, so
 * seed text and edits must change together. Makers that take a seed number build one Random from
 * it and draw in sequence, so an added or reordered draw changes the variants after it.
 */
#pragma once

// Seed books and the ways the robustness tests damage them: EPUBs built with
// ZipFixture (style sheet, lists, tables, images, links, NCX) and a TXT novel,
// and deterministic mutations of zip bytes, XML documents, style sheets,
// tables of contents, references, spines, images and text files.
#include "tests/support/ZipFixture.h"

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace hostile {

// Deterministic choices: the engine's output is fixed by the standard, unlike
// the standard distributions.
class Random {
public:
    explicit Random(std::uint32_t seed) : engine(seed) {}
    // Returns a value from 0 to bound - 1 by remainder. A bound of 0 gives 0 without drawing, so
    // an empty string does not cause a division by zero, and the sequence does not advance. The
    // slight bias of the remainder does not matter for picking damage.
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : engine() % bound; }
    // below(100) gives 0 to 99, so chance(30) holds for 0 to 29, chance(0) cannot hold and
    // chance(100) cannot fail. It costs one draw whatever the result.
    bool chance(int percent) { return static_cast<int>(below(100)) < percent; }
    char byte() { return static_cast<char>(engine() & 0xFF); }

private:
    std::mt19937 engine;
};

// The space is reserved once up front, because callers ask for as many as 100000 copies.
inline std::string repeat(const std::string& text, std::size_t count)
{
    std::string out;
    out.reserve(text.size() * count);
    for (std::size_t i = 0; i < count; ++i) {
        out += text;
    }
    return out;
}

// Replaces matches from left to right and goes on behind the inserted text, so turning "\n" into
// "\r\n" does not find its own newline again. The pattern must not be empty, since an empty one
// matches at each position. Without a match the text stays as it was and the caller is not told.
inline void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// Reads a little-endian number, the byte order of zip headers: the bytes 34 12 give 0x1234. The
// casts to unsigned char keep bytes from 0x80 up from being sign-extended over the upper bits. The
// caller must make sure that at + 1 lies inside the string.
inline std::uint32_t read16(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

inline std::uint32_t read32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    // Goes from the highest byte down, so each round moves the earlier ones up by eight bits: 78
    // 56 34 12 becomes 0x12345678.
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// Overwrites two bytes in place, so the length and all later offsets stay valid. Bits above the
// lower sixteen are dropped.
inline void write16(std::string& bytes, std::size_t at, std::uint32_t value)
{
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8 & 0xFF);
}

inline void write32(std::string& bytes, std::size_t at, std::uint32_t value)
{
    // The low half goes first, which together with write16 gives little-endian order over all four
    // bytes.
    write16(bytes, at, value & 0xFFFF);
    write16(bytes, at + 2, value >> 16);
}

// ---------------------------------------------------------------------------
// Seed books

// A book's files in zip order; written with ZipFixture.
struct EpubFiles {
    // A vector rather than a map, because the position counts: richEpub puts "mimetype" first and
    // the container second, hostileSpines erases the container by its index, and zipLayouts uses
    // an entry's index to ask the fixture for its offset.
    std::vector<std::pair<std::string, std::string>> entries;

    // Finds an entry by its exact name or appends an empty one, so a misspelt name adds a new file
    // instead of changing the intended one. Appending can move the vector's storage, which ends
    // the life of references returned earlier; hold two of them only when both entries already
    // exist.
    std::string& at(const std::string& name)
    {
        for (auto& entry : entries) {
            if (entry.first == name) {
                return entry.second;
            }
        }
        entries.emplace_back(name, std::string());
        return entries.back().second;
    }

    // Every entry deflated but "mimetype"; adjust may change each one before it is added.
    ZipFixture fixture(const std::function<void(ZipFixture::Entry&)>& adjust = nullptr) const
    {
        ZipFixture zip;
        // Entries go in by vector order, so index i here is also index i in the fixture.
        for (const auto& [name, data] : entries) {
            ZipFixture::Entry entry;
            entry.name = name;
            entry.data = data;
            // The EPUB container format wants "mimetype" stored without compression, so that its
            // text can be read at a fixed place in the file.
            entry.deflated = name != "mimetype";
            // adjust runs after name, data and the deflated flag are set, so it sees the finished
            // entry and can override what was chosen here, for example with raw data or a declared
            // size that lies.
            if (adjust) {
                adjust(entry);
            }
            zip.add(std::move(entry));
        }
        return zip;
    }

    std::string zip(bool dataDescriptors = false) const
    {
        return fixture([dataDescriptors](ZipFixture::Entry& entry) {
                   // The flag is tied to entry.deflated, which leaves the stored "mimetype" entry
                   // without a data descriptor even when descriptors are asked for.
                   entry.dataDescriptor = dataDescriptors && entry.deflated;
               })
            .bytes();
    }
};

// Makes the signature and the IHDR chunk of a PNG, enough to read its size from, with no picture
// data behind it. Width and height are written big-endian without a check: 640 becomes 00 00 02
// 80. Any 32-bit value is accepted, which hostileImages relies on.
inline std::string pngHeader(std::uint32_t width, std::uint32_t height)
{
    std::string png = "\x89PNG\r\n\x1a\n";
    // The length of 8 must be given, because the text starts with NUL bytes that would otherwise
    // end it at once. It holds the chunk length 13 and the chunk's type.
    png += std::string("\0\0\0\x0dIHDR", 8);
    for (std::uint32_t value : {width, height}) {
        for (int shift = 24; shift >= 0; shift -= 8) {
            png.push_back(static_cast<char>(value >> shift & 0xFF));
        }
    }
    // Bit depth 8 and colour type 2 (RGB), then compression, filter and interlace as zeros. The 16
    // zero bytes take the place of the checksum and of what would follow it.
    png += std::string("\x08\x02\0\0\0", 5) + std::string(16, '\0');
    return png;
}

// Signature and size of a GIF, the size in little-endian order: 320 becomes 40 01. The format has
// two bytes for each side, so 65535 is the largest size it can claim.
inline std::string gifHeader(std::uint16_t width, std::uint16_t height)
{
    std::string gif = "GIF89a";
    gif.push_back(static_cast<char>(width & 0xFF));
    gif.push_back(static_cast<char>(width >> 8));
    gif.push_back(static_cast<char>(height & 0xFF));
    gif.push_back(static_cast<char>(height >> 8));
    return gif + std::string(20, '\0');
}

// A BMP's 14-byte file header and 40-byte information header, 54 bytes in all, zero but for the
// mark and the size. Width lies at offset 18 and height at 22, both signed. A negative height
// means rows stored from the top down, so a reader must use its absolute value; -600 is written as
// A8 FD FF FF.
inline std::string bmpHeader(std::int32_t width, std::int32_t height)
{
    std::string bmp = "BM" + std::string(52, '\0');
    write32(bmp, 18, static_cast<std::uint32_t>(width));
    write32(bmp, 22, static_cast<std::uint32_t>(height));
    return bmp;
}

// Wraps a body into a full XHTML document. Title, body and head go in unescaped, so a caller can
// pass broken markup. The style sheet link is relative to OEBPS/Text, where the chapters of
// richEpub lie. Edits elsewhere look for the "</head>" and the encoding="UTF-8" written here.
inline std::string page(const std::string& title, const std::string& body, const std::string& head = std::string())
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" \"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:xlink=\"http://www.w3.org/1999/xlink\">\n"
           "<head><title>" + title + "</title>"
           "<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/>" + head + "</head>\n"
           "<body class=\"chapter\">\n" + body + "\n</body>\n</html>\n";
}

// Makes numbered paragraphs that mix Chinese and Latin text, so that line breaking meets both. The
// ids start again at p0 with each call, so a chapter with two calls holds some ids twice: c1 has
// p0 to p5 and then p0 to p2 again.
inline std::string prose(int paragraphs, const std::string& tag = "p")
{
    std::string out;
    for (int i = 0; i < paragraphs; ++i) {
        out += "<" + tag + " id=\"p" + std::to_string(i) + "\">他走了很远的路，路上看见许多山和河。The road went on, " +
               std::string(i % 3 == 0 ? "<b>bold</b> and <i>italic</i> " : "") + "and on for line " +
               std::to_string(i) + " &amp; more.</" + tag + ">\n";
    }
    return out;
}

// An EPUB 2 book with a style sheet, headings, inline runs, lists, tables,
// images of every kind the core sizes, links and a nested NCX.
inline EpubFiles richEpub()
{
    // The entries refer to each other by name and id, so a renamed file has to be changed in the
    // manifest, the table of contents, the chapters' links and the variant makers alike.
    EpubFiles book;
    book.at("mimetype") = "application/epub+zip";
    // Must stay the second entry, because hostileSpines drops the container by position. ref-root
    // variants replace the full-path value in it.
    book.at("META-INF/container.xml") =
        "<?xml version=\"1.0\"?>\n"
        "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
        "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
        "</rootfiles>\n</container>\n";
    // The variant makers find their places in this text by "<manifest>", "</manifest>",
    // "</spine>", "</guide>", the cover meta element and whole attributes such as id="c2". The
    // href of the PNG is percent-encoded while its archive entry is named "a b.png", so it
    // resolves only after decoding.
    book.at("OEBPS/content.opf") =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"uid\">\n"
        "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:opf=\"http://www.idpf.org/2007/opf\">\n"
        "<dc:title>Hostile Seed</dc:title><dc:creator>Robust Tester</dc:creator>"
        "<dc:language>en-GB</dc:language><dc:publisher>Seeds</dc:publisher>"
        "<dc:identifier id=\"uid\">seed-1</dc:identifier><meta name=\"cover\" content=\"cover-img\"/>\n"
        "</metadata>\n<manifest>\n"
        "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
        "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>\n"
        "<item id=\"cover-img\" href=\"Images/cover.jpg\" media-type=\"image/jpeg\"/>\n"
        "<item id=\"png\" href=\"Images/a%20b.png\" media-type=\"image/png\"/>\n"
        "<item id=\"gif\" href=\"Images/g.gif\" media-type=\"image/gif\"/>\n"
        "<item id=\"bmp\" href=\"Images/b.bmp\" media-type=\"image/bmp\"/>\n"
        "<item id=\"c1\" href=\"Text/c1.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
        "<item id=\"c2\" href=\"Text/c2.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
        "<item id=\"c3\" href=\"Text/c3.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
        "<item id=\"c4\" href=\"Text/c4.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
        "<item id=\"c5\" href=\"Text/c5.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
        "<item id=\"c6\" href=\"Text/c6.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
        "</manifest>\n<spine toc=\"ncx\">\n"
        "<itemref idref=\"c1\"/><itemref idref=\"c2\"/><itemref idref=\"c3\"/>"
        "<itemref idref=\"c4\"/><itemref idref=\"c5\"/><itemref idref=\"c6\"/>\n"
        "</spine>\n<guide>\n"
        "<reference type=\"cover\" title=\"Cover\" href=\"Images/cover.jpg\"/>\n"
        "<reference type=\"text\" title=\"Start\" href=\"Text/c1.xhtml\"/>\n"
        "</guide>\n</package>\n";
    // Covers a nested entry, targets with and without a fragment, and the detour
    // "Text/../Text/c3.xhtml", which names its archive entry only once the path is normalized. The
    // fragments exist: p4 comes from the first prose call of c1, fn1 from c6.
    book.at("OEBPS/toc.ncx") =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
        "<head><meta name=\"dtb:uid\" content=\"seed-1\"/></head>\n"
        "<docTitle><text>Hostile Seed</text></docTitle>\n<navMap>\n"
        "<navPoint id=\"n1\" playOrder=\"1\"><navLabel><text>One</text></navLabel><content src=\"Text/c1.xhtml\"/>\n"
        "  <navPoint id=\"n1a\" playOrder=\"2\"><navLabel><text>One A</text></navLabel>"
        "<content src=\"Text/c1.xhtml#p4\"/></navPoint>\n"
        "</navPoint>\n"
        "<navPoint id=\"n2\" playOrder=\"3\"><navLabel><text>Lists</text></navLabel><content src=\"Text/c2.xhtml\"/>"
        "</navPoint>\n"
        "<navPoint id=\"n3\" playOrder=\"4\"><navLabel><text>Tables</text></navLabel>"
        "<content src=\"Text/../Text/c3.xhtml\"/></navPoint>\n"
        "<navPoint id=\"n4\" playOrder=\"5\"><navLabel><text>Images</text></navLabel><content src=\"Text/c4.xhtml\"/>"
        "</navPoint>\n"
        "<navPoint id=\"n5\" playOrder=\"6\"><navLabel><text>长文</text></navLabel><content src=\"Text/c5.xhtml\"/>"
        "</navPoint>\n"
        "<navPoint id=\"n6\" playOrder=\"7\"><navLabel><text>Notes</text></navLabel>"
        "<content src=\"Text/c6.xhtml#fn1\"/></navPoint>\n"
        "</navMap>\n</ncx>\n";
    // The lone opening brace pair in the comment and the rule nested in @media both upset a reader
    // that pairs braces without knowing comments and blocks.
    book.at("OEBPS/Styles/book.css") =
        "@charset \"utf-8\";\n/* a comment { with braces } */\n"
        "body { margin: 1em 2em; font-size: 1.1em; line-height: 1.5; }\n"
        "h1, h2 { text-align: center; font-weight: bold; margin-top: 2em; }\n"
        "p { text-indent: 2em; margin: 0 0 0.5em 0; }\n"
        "p.note, .small { font-size: 0.8em; color: #336699; }\n"
        ".chapter p span { font-style: italic; }\n"
        "table { width: 100%; border: 1px solid black; }\n"
        "td, th { padding: 2px; border: 1px solid #ccc; }\n"
        "img { max-width: 100%; }\n"
        "@media print { p { color: black; } }\n"
        "ul li { margin-left: 1em; }\n";
    // The start of a JPEG: its start mark and an APP0 segment, with no frame header, so it carries
    // no width or height to read. The explicit length of 11 keeps the NUL bytes inside the text.
    book.at("OEBPS/Images/cover.jpg") = std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11) + std::string(40, '\0');
    book.at("OEBPS/Images/a b.png") = pngHeader(640, 480);
    book.at("OEBPS/Images/g.gif") = gifHeader(320, 240);
    // The negative height makes even the undamaged book cover the top-down form of BMP.
    book.at("OEBPS/Images/b.bmp") = bmpHeader(800, -600);

    // Joins block and inline markup, styles in the head, in the body and on a single run, and
    // links to another chapter, to a web address and to the same page. hostileCss adds an
    // attribute to the first "<h1" of this chapter.
    book.at("OEBPS/Text/c1.xhtml") = page(
        "One",
        "<h1 id=\"top\">Chapter <em>One</em></h1>\n" + prose(6) +
            "<p>Text with <span style=\"font-size:2em;color:red\">a large run</span>, <sup>1</sup>, <sub>2</sub>, "
            "<font size=\"5\" color=\"blue\">font</font>, <strong>strong</strong>, <code>code()</code>.<br/>After a "
            "break.</p>\n<hr/>\n<pre>  preformatted\n    text &lt;kept&gt;\n</pre>\n"
            "<style type=\"text/css\">p.late { margin-left: 3em; }</style>\n"
            "<p class=\"late note\">Styled late, <a href=\"c2.xhtml#item3\">to a list</a>, "
            "<a href=\"http://example.org/x\">outside</a>, <a href=\"#top\">to the top</a>.</p>\n" +
            prose(3, "div"),
        "<style>h1 { font-size: 2em; } .note { text-indent: 0; }</style>");
    std::string list = "<h2>Lists</h2>\n<ol start=\"5\">\n";
    // Makes the ids item0 to item63. c1 links to item3, and the deep table of contents takes its
    // targets modulo 64, so a shorter list would leave those links without a target.
    for (int i = 0; i < 64; ++i) {
        list += "<li id=\"item" + std::to_string(i) + "\">Item " + std::to_string(i) +
                (i % 10 == 0 ? " <b>with bold</b> and <a href=\"c1.xhtml#top\">a link</a>" : "") + "</li>\n";
    }
    // Three levels of nested lists, text after an inner list, an item with two paragraphs, and an
    // item outside any list, which a layout has to place without a list around it.
    list += "</ol>\n<ul>\n<li>Outer<ul><li>Middle<ul type=\"square\"><li><p>Deep paragraph one</p>"
            "<p>Deep paragraph two</p></li></ul></li></ul> tail text</li>\n"
            "<li><img src=\"../Images/g.gif\" alt=\"g\"/></li>\n</ul>\n<li>An item outside any list</li>\n";
    book.at("OEBPS/Text/c2.xhtml") = page("Lists", list);
    // The column widths contradict each other on purpose: 70 %, 40 px, 1 and 300 % in one table,
    // together with row and column spans, a table and a list inside cells, and a cell that stands
    // outside the table.
    book.at("OEBPS/Text/c3.xhtml") = page(
        "Tables",
        "<h2>Tables</h2>\n<table border=\"1\"><caption>A caption</caption>\n"
        "<tr><th>Head one</th><th width=\"70%\">Head two</th></tr>\n"
        "<tr><td colspan=\"2\">Spanning cell with text that wraps across the whole width of the table</td></tr>\n"
        "<tr><td rowspan=\"2\" width=\"40px\">Narrow 中文中文中文</td><td><ul><li>list in a cell</li></ul></td></tr>\n"
        "<tr><td><table><tr><td>nested</td><td>table</td></tr></table></td></tr>\n"
        "<tr><td width=\"1\">窄</td><td width=\"300%\"><img src=\"../Images/a%20b.png\"/> image in a cell</td></tr>\n"
        "</table>\n<td>A cell outside a row</td>\n" +
            prose(3));
    // Shows the images with no size, one side, a percentage and through an SVG element, plus one
    // that is not in the archive. The first "<h2>" is the place where hostileReferences and
    // hostileImages put their additions.
    book.at("OEBPS/Text/c4.xhtml") = page(
        "Images",
        "<h2>Images</h2>\n<p><img src=\"../Images/a%20b.png\" alt=\"png\"/></p>\n"
        "<p><img src=\"../Images/g.gif\" width=\"100\"/> inline gif</p>\n"
        "<div><img src=\"../Images/b.bmp\" style=\"width:50%\"/></div>\n"
        "<p><img src=\"../Images/cover.jpg\" height=\"200\"/></p>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><image xlink:href=\"../Images/a%20b.png\" width=\"10\" "
        "height=\"10\"/></svg>\n<p><img src=\"../Images/missing.png\"/> a missing image</p>\n" +
            prose(2));
    std::string longText;
    // All 24 rounds end up in one paragraph, so a page break has to fall inside it rather than
    // between paragraphs.
    for (int i = 0; i < 24; ++i) {
        longText += "这是一个很长的段落，用来测试分页。Long paragraphs break across pages and lines. ";
    }
    book.at("OEBPS/Text/c5.xhtml") = page("Long", "<h1>长文</h1>\n<p>" + longText + "</p>\n" + prose(5));
    book.at("OEBPS/Text/c6.xhtml") = page(
        "Notes",
        "<h2>Notes</h2>\n<p id=\"fn1\"><a href=\"c1.xhtml#p3\">1</a> A note that points back.</p>\n" + prose(2));
    return book;
}

// A novel with a preamble and chapters under the heading forms the converter
// knows, with text that needs escaping.
inline std::string novelText()
{
    // Eight heading forms: Chinese and Arabic numerals, volumes, plain list numbers, leading
    // spaces and a prefix before the number.
    static const char* const headings[] = {"第一章 远行", "第2节 山路", "上卷 河边", "3. 夜",
                                           "四、归来",     "第12卷 终",  "  第五十章 尾声", "正文 第一百章"};
    // This line comes before the first heading, so the book has text that belongs to no chapter.
    std::string text = "前言：这是一本测试用的小说。\n";
    for (const char* heading : headings) {
        text += std::string(heading) + "\n";
        for (int line = 0; line < 36; ++line) {
            // Odd lines carry "&" and "<for>", which must be escaped when the text becomes markup.
            // With 36 lines under each of 8 headings and the preamble, the novel has 1 + 8 * 37 =
            // 297 lines.
            text += (line % 2 == 0 ? "路上看见许多山和河，" : "The road went on & on <for> line ") +
                    std::to_string(line) + "。\n";
        }
    }
    return text;
}

// ---------------------------------------------------------------------------
// Variants

struct Variant {
    // Should be unique and free of slashes, since the test builds the book id and the file name
    // from it, and a kept failing book is saved under it in one common folder.
    std::string name;       // also the file name's stem
    std::string extension;  // "epub" or "txt"
    std::string bytes;
};

// Where the records of a zip written by ZipFixture lie.
struct ZipLayout {
    // Filled in step with centralRecords, so the same index in both lists belongs to the same
    // entry. The order is that of the central directory.
    std::vector<std::size_t> localHeaders;
    std::vector<std::size_t> centralRecords;
    std::size_t centralStart = 0;
    std::size_t endRecord = 0;

    // Reads the directory of an undamaged archive; it has to run before the bytes are changed. The
    // bytes must hold an end record, and offsets are taken from the start of the string, so
    // nothing may stand before the archive.
    explicit ZipLayout(const std::string& bytes)
    {
        // The search runs from the back because the end record is the last one; an equal byte
        // sequence inside compressed data would lie earlier. The length of 4 is that of the
        // signature.
        endRecord = bytes.rfind(std::string("PK\x05\x06", 4));
        // Offset 16 of the end record holds the place where the central directory starts.
        centralStart = read32(bytes, endRecord + 16);
        // A record's fixed part is 46 bytes, so the loop stops when no whole one fits before the
        // end record.
        for (std::size_t at = centralStart; at + 46 <= endRecord;) {
            centralRecords.push_back(at);
            localHeaders.push_back(read32(bytes, at + 42));
            // Behind the fixed part come the name, the extra field and the comment, whose lengths
            // stand at offsets 28, 30 and 32. For "mimetype" with neither extra field nor comment
            // the step is 46 + 8 = 54 bytes.
            at += 46 + read16(bytes, at + 28) + read16(bytes, at + 30) + read16(bytes, at + 32);
        }
    }
};

// Cuts at the record boundaries that matter and at evenly spread offsets.
inline std::vector<Variant> truncations(const std::string& prefix, const std::string& bytes, int spread)
{
    const ZipLayout layout(bytes);
    // The small cuts give an empty file, a lone byte, a bare signature, and one byte less and one
    // byte more than the 30-byte fixed local header. The later ones lose the whole directory, end
    // inside its first record, lose the end record, or stop one byte short of that record's 22.
    std::vector<std::size_t> cuts = {0, 1, 4, 29, 31, layout.centralStart, layout.centralStart + 10,
                                     layout.endRecord, layout.endRecord + 21, bytes.size() - 1};
    // Runs from 1 to spread - 1, as the start is in the list above and the full length would be no
    // damage. A spread of 4 cuts at one, two and three quarters.
    for (int i = 1; i < spread; ++i) {
        cuts.push_back(bytes.size() * static_cast<std::size_t>(i) / static_cast<std::size_t>(spread));
    }
    std::vector<Variant> variants;
    for (std::size_t cut : cuts) {
        // The name holds the offset, so a failing cut can be made again by hand.
        variants.push_back({prefix + "-cut" + std::to_string(cut), "epub", bytes.substr(0, cut)});
    }
    return variants;
}

inline std::vector<Variant> byteFlips(const std::string& prefix, const std::string& bytes, int count,
                                      std::uint32_t seed)
{
    // The layout is read once from the intact bytes, and each variant starts from a fresh copy, so
    // damage does not add up from one variant to the next.
    Random random(seed);
    const ZipLayout layout(bytes);
    std::vector<Variant> variants;
    for (int i = 0; i < count; ++i) {
        std::string mutated = bytes;
        // Headers are small but hold what decides the reading; data is most of the file.
        std::size_t start = 0;
        std::size_t length = bytes.size();
        // Takes the targets in turn: a local header, a central record, the end record, then the
        // whole file. Twelve variants give three of each. The corpus test asks for four and keeps
        // the last, so it depends on the whole-file case standing fourth.
        switch (i % 4) {
        case 0:
            start = layout.localHeaders[random.below(layout.localHeaders.size())];
            // The fixed part of a local header; the name behind it is left to the whole-file case.
            length = 30;
            break;
        case 1:
            start = layout.centralRecords[random.below(layout.centralRecords.size())];
            length = 46;
            break;
        case 2:
            start = layout.endRecord;
            length = 22;
            break;
        default:
            break;
        }
        // One to four changes. Two of them can hit the same byte, and a random byte can equal the
        // old one, so a variant may differ little or not at all from the seed. The test therefore
        // asks for a documented result, not for a failure.
        const std::size_t flips = 1 + random.below(4);
        for (std::size_t f = 0; f < flips; ++f) {
            const std::size_t at = start + random.below(length);
            // Half of the changes flip a single bit, which keeps the value close to a plausible
            // one (0x50 with bit 2 flipped is 0x54); the others put in an unrelated byte.
            mutated[at] = random.chance(50) ? static_cast<char>(mutated[at] ^ (1 << random.below(8))) : random.byte();
        }
        variants.push_back({prefix + "-flip" + std::to_string(i), "epub", std::move(mutated)});
    }
    return variants;
}

// Header fields set to sizes and offsets that lie.
inline std::vector<Variant> forgedFields(const std::string& prefix, const std::string& bytes, int count,
                                         std::uint32_t seed)
{
    // Describes one header field: which kind of record holds it, its distance from that record's
    // signature and its size in bytes.
    struct Field {
        const char* name;
        int record;  // 0 local header, 1 central record, 2 end record
        std::size_t offset;
        int width;
    };
    // Sixteen fields, taken in turn by the variant's number, so a count of 16 covers each once.
    // The corpus test asks for three and keeps the last, which is local-usize; putting fields in
    // front changes what it checks.
    static const Field fields[] = {
        {"local-method", 0, 8, 2},     {"local-csize", 0, 18, 4},   {"local-usize", 0, 22, 4},
        {"local-namelen", 0, 26, 2},   {"local-extralen", 0, 28, 2}, {"local-flags", 0, 6, 2},
        {"central-method", 1, 10, 2},  {"central-csize", 1, 20, 4}, {"central-usize", 1, 24, 4},
        {"central-namelen", 1, 28, 2}, {"central-extralen", 1, 30, 2}, {"central-offset", 1, 42, 4},
        {"end-count", 2, 10, 2},       {"end-size", 2, 12, 4},      {"end-offset", 2, 16, 4},
        {"end-commentlen", 2, 20, 2},
    };
    // Mixes small values with ones at the limits of 16, 31 and 32 bits. A two-byte field receives
    // the lower half, so 0x7FFFFFFF arrives there as 0xFFFF and 0x10000001 as 1.
    static const std::uint32_t values[] = {0, 1, 8, 12, 0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 0x10000001, 0x0FFFFFFF};
    Random random(seed);
    const ZipLayout layout(bytes);
    std::vector<Variant> variants;
    for (int i = 0; i < count; ++i) {
        const Field& field = fields[static_cast<std::size_t>(i) % (sizeof fields / sizeof fields[0])];
        // Already the right record for the end fields; the two branches below replace it for the
        // others.
        std::size_t at = layout.endRecord;
        if (field.record == 0) {
            at = layout.localHeaders[random.below(layout.localHeaders.size())];
        } else if (field.record == 1) {
            at = layout.centralRecords[random.below(layout.centralRecords.size())];
        }
        at += field.offset;
        // Drawn even when the next step replaces it, so the number of draws before that step does
        // not depend on the outcome.
        std::uint32_t value = values[random.below(sizeof values / sizeof values[0])];
        if (random.chance(30)) {
            // Off by a little from the truth.
            const std::uint32_t truth = field.width == 2 ? read16(bytes, at) : read32(bytes, at);
            // Adding 0xFFFFFFFF wraps around to one less: 1200 becomes 1201 or 1199. Such a near
            // miss passes rough plausibility checks that a huge value would fail. A field that
            // holds 0 can turn into its largest value.
            value = truth + (random.chance(50) ? 1 : static_cast<std::uint32_t>(-1));
        }
        std::string mutated = bytes;
        if (field.width == 2) {
            write16(mutated, at, value & 0xFFFF);
        } else {
            write32(mutated, at, value);
        }
        variants.push_back({prefix + "-" + field.name + std::to_string(i), "epub", std::move(mutated)});
    }
    return variants;
}

// The document with markup put in before its last end tag (at its end when it has none).
inline std::string beforeLastEndTag(std::string xml, const std::string& markup)
{
    // In a well-formed document the last end tag is the root's, so the markup becomes the root's
    // last child. In a chapter it lands between "</body>" and "</html>", in the package behind the
    // guide.
    const std::size_t at = xml.rfind("</");
    xml.insert(at == std::string::npos ? xml.size() : at, markup);
    return xml;
}

// What can go wrong inside one XML document.
inline std::vector<std::pair<std::string, std::function<std::string(const std::string&, Random&)>>> xmlManglers()
{
    // Pairs a kind's name with the function that damages a document. mangledXml chooses by these
    // names, and a name it does not single out runs on all documents but the container. The
    // functions return a new string and leave their input alone, so the result may be assigned
    // back to the source.
    return {
        {"cut", [](const std::string& xml, Random& random) { return xml.substr(0, random.below(xml.size())); }},
        {"unclosed",
         [](const std::string& xml, Random& random) {
             std::string out = xml;
             // Looks for the end of a tag from a random place on, so the added tags stand between
             // tags and not inside one. With no ">" left they go to the end.
             const std::size_t at = out.find('>', random.below(out.size()));
             // None of these tags is closed, so the document's own end tags that follow do not
             // match what is open.
             out.insert(at == std::string::npos ? out.size() : at + 1, "<p><b><table><tr><td><li><a href=\"x\">");
             return out;
         }},
        {"deep",
         [](const std::string& xml, Random& random) {
             static const char* const tags[] = {"div", "span", "ol", "li", "table", "td", "navPoint", "b", "a"};
             const std::string tag = tags[random.below(sizeof tags / sizeof tags[0])];
             // Each level is closed again, so the nesting itself is balanced and it is the depth
             // of 20000 that is tried: a reader that calls itself for each level may run out of
             // stack. The levels also share one id.
             return beforeLastEndTag(xml, repeat("<" + tag + " id=\"d\">x", 20000) + repeat("</" + tag + ">", 20000));
         }},
        {"hugeattribute",
         [](const std::string& xml, Random&) {
             // One attribute of 110000 bytes made of repeated declarations, which a style parser
             // has to work through, and one of 200000 bytes of plain text.
             return beforeLastEndTag(xml, "<p style=\"" + repeat("margin:1em;", 10000) + "\" title=\"" +
                                              std::string(200000, 'T') + "\">huge</p>");
         }},
        {"manyattributes",
         [](const std::string& xml, Random&) {
             std::string attributes;
             for (int i = 0; i < 20000; ++i) {
                 // The names differ because XML forbids a repeated attribute, and a parser could
                 // stop at the second one. Checking each name against all earlier ones would take
                 // time that grows with the square of 20000.
                 attributes += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
             }
             return beforeLastEndTag(xml, "<p" + attributes + ">many</p>");
         }},
        {"entities",
         [](const std::string& xml, Random&) {
             // References to an undefined name, to NUL, to a surrogate, to numbers past the last
             // Unicode character and past 32 bits, empty ones, and one without its semicolon.
             return beforeLastEndTag(xml, "<p>&nbsp;&undefined;&#0;&#xD800;&#99999999999;&#x110000;&;&#;&#x;&amp</p>");
         }},
        {"laughs",
         [](const std::string& xml, Random&) {
             std::string dtd = "<!DOCTYPE lolz [<!ENTITY l0 \"lol\">";
             for (int i = 1; i < 10; ++i) {
                 // Each entity names the one before it ten times: l0 has 3 characters, l1 has 30,
                 // and l9 would expand to 3 * 10^9. Full expansion would go beyond the test's
                 // memory bound, so a reader has to limit or refuse it.
                 dtd += "<!ENTITY l" + std::to_string(i) + " \"" + repeat("&l" + std::to_string(i - 1) + ";", 10) +
                        "\">";
             }
             dtd += "]>";
             std::string out = xml;
             // A doctype has to stand behind the XML declaration, so the place is found first;
             // removing the old doctype below does not shift it, as that lies further back.
             const std::size_t declarationEnd = out.compare(0, 5, "<?xml") == 0 ? out.find("?>") + 2 : 0;
             // Any other doctype goes, so the internal subset is the document's.
             const std::size_t doctype = out.find("<!DOCTYPE");
             if (doctype != std::string::npos) {
                 // Ends at the first ">", which is enough because the doctype that page writes has
                 // no internal subset of its own.
                 out.erase(doctype, out.find('>', doctype) + 1 - doctype);
             }
             out.insert(declarationEnd, dtd);
             return beforeLastEndTag(out, "<p>&l9;</p>");
         }},
        {"badutf8",
         [](const std::string& xml, Random& random) {
             std::string out = xml;
             // An overlong slash, an encoded surrogate, a five-byte form, bytes that UTF-8 does
             // not use, a character cut after two of three bytes, and lone continuation bytes.
             static const char* const junk[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80", "\xFF\xFE",
                                                "\xE4\xB8", "\x80\x80\x80"};
             for (int i = 0; i < 3; ++i) {
                 out.insert(random.below(out.size()), junk[random.below(sizeof junk / sizeof junk[0])]);
             }
             return out;
         }},
        {"latin1",
         [](const std::string& xml, Random&) {
             std::string out = xml;
             replaceAll(out, "encoding=\"UTF-8\"", "encoding='ISO-8859-1'");
             // The declaration now matches the new bytes, which are valid Latin-1 but not valid
             // UTF-8. The document's older Chinese text is decoded as Latin-1 too and turns into
             // other characters without an error.
             return beforeLastEndTag(out, "<p>caf\xE9 \x80\x9F</p>");
         }},
        {"gbk",
         [](const std::string& xml, Random&) {
             std::string out = xml;
             if (out.compare(0, 5, "<?xml") == 0) {
                 // The old declaration must go, since only one is allowed and it has to come
                 // first. The bytes stay UTF-8, so the new label is untrue.
                 out.erase(0, out.find("?>") + 2);
             }
             return "<?xml version=\"1.0\" encoding=\"GBK\"?>" + out;
         }},
        {"utf16",
         [](const std::string& xml, Random& random) {
             // Declared or marked UTF-16, with the bytes of a UTF-8 document or a real UTF-16 one.
             std::string out = xml;
             replaceAll(out, "encoding=\"UTF-8\"", "encoding=\"UTF-16\"");
             if (random.chance(50)) {
                 // The mark announces little-endian UTF-16, yet single bytes follow, so pairs of
                 // ASCII letters merge into unrelated characters.
                 return std::string("\xFF\xFE", 2) + out;
             }
             std::string wide = "\xFE\xFF";
             for (char c : out) {
                 // Widens bytes, not characters, in big-endian order: "A" becomes 00 41. Plain
                 // markup survives this, while a Chinese character turns into three others.
                 wide.push_back('\0');
                 wide.push_back(c);
             }
             return wide;
         }},
        {"nul",
         [](const std::string& xml, Random& random) {
             std::string out = xml;
             // The length of 4 keeps the NUL bytes, which would otherwise end the literal at once
             // and leave nothing to insert.
             out.insert(random.below(out.size()), std::string("\0\0x\0", 4));
             return out;
         }},
        {"garbage",
         [](const std::string& xml, Random& random) {
             std::string out = xml;
             const std::size_t at = random.below(out.size());
             // Overwrites up to 64 bytes and stops at the document's end, so the length does not
             // change.
             for (std::size_t i = at; i < out.size() && i < at + 64; ++i) {
                 out[i] = random.byte();
             }
             return out;
         }},
    };
}

inline std::vector<Variant> mangledXml(const EpubFiles& seed, std::uint32_t seedNumber)
{
    // The position in this list is used below to choose the kinds and appears in the variant's
    // name, so a document added in the middle shifts both.
    static const char* const documents[] = {"META-INF/container.xml", "OEBPS/content.opf", "OEBPS/toc.ncx",
                                            "OEBPS/Text/c1.xhtml", "OEBPS/Text/c3.xhtml"};
    // The costly kinds run on a chapter, two of them also on the package; the
    // container, whose package is searched for when it names none, gets a few.
    const auto chosen = [](std::size_t document, const std::string& kind) {
        // Numbers 1 and 3 are the package and the first chapter. With thirteen kinds the five
        // documents get 3, 11, 9, 13 and 9 of them, 45 variants in all.
        if (kind == "deep" || kind == "hugeattribute") {
            return document == 1 || document == 3;
        }
        if (kind == "manyattributes" || kind == "laughs") {
            return document == 3;
        }
        return document != 0 || kind == "cut" || kind == "badutf8" || kind == "nul";
    };
    // Shared by all documents and kinds. Skipped kinds draw nothing, so changing the choice above
    // also changes where later variants are damaged.
    Random random(seedNumber);
    std::vector<Variant> variants;
    const auto manglers = xmlManglers();
    for (std::size_t d = 0; d < sizeof documents / sizeof documents[0]; ++d) {
        for (const auto& [kind, mangle] : manglers) {
            if (!chosen(d, kind)) {
                continue;
            }
            EpubFiles book = seed;
            std::string& document = book.at(documents[d]);
            document = mangle(document, random);
            variants.push_back({"xml-" + std::to_string(d) + "-" + kind, "epub", book.zip()});
        }
    }
    return variants;
}

inline std::vector<Variant> hostileCss(const EpubFiles& seed)
{
    std::string selectors;
    // Leaves a comma behind the last selector, which the "p" of the sheet below completes into one
    // rule with 20001 selectors.
    for (int i = 0; i < 20000; ++i) {
        selectors += ".c" + std::to_string(i) + ",";
    }
    // Numbers beyond the range of double and int, unbalanced braces, a comment that does not end,
    // a sheet that imports itself, device files that would be read without end, and media blocks
    // 5000 deep. Sheets with NUL bytes are given with their length.
    const std::vector<std::pair<std::string, std::string>> sheets = {
        {"numbers", "p { font-size: 1e308px; margin: -1e308em 99999999999999999999% 0 -0; text-indent: 1e-400em; "
                    "line-height: -5; width: 2147483648px; height: -2147483649px; }\n"
                    "h1 { font-size: 0; } body { font-size: -3em; margin: nan; padding: inf; }"},
        {"selectors", selectors + "p { color: red; }"},
        {"braces", repeat("{", 100000) + "p { color: blue; }" + repeat("}", 50000)},
        {"unterminated", "p { color: red; /* " + std::string(600000, '*') + " \"open string"},
        {"badutf8", "p\xC0 { font-family: \"\xFF\xFE\xED\xA0\x80\"; } .\xE4 { color: \x80; }"},
        {"urls", "@import url(../../../../etc/passwd); @import \"/dev/zero\"; @import url(book.css);\n"
                 "body { background: url(\"/dev/zero\"); } p { background-image: url(%00%3F../../x.png); }"},
        {"nul", std::string("p { color: red; }\0h1 { color: \0 blue; }", 40)},
        {"deepmedia", repeat("@media screen { ", 5000) + "p { color: red; }" + repeat("}", 5000)},
        {"colors", "p { color: #gggggg; border: 99999px dashed #1234567890; border-color: rgb(999,-1,1e9); }\n"
                   "td { width: 100000%; border-width: -40px; } table { width: -50%; }"},
    };
    std::vector<Variant> variants;
    for (const auto& [name, sheet] : sheets) {
        EpubFiles book = seed;
        book.at("OEBPS/Styles/book.css") = sheet;
        // The same text inside the chapter, and as an inline style.
        std::string& chapter = book.at("OEBPS/Text/c1.xhtml");
        // The full sheet goes into the CSS file; the chapter gets the first 20000 bytes, which can
        // end in the middle of a rule.
        chapter.insert(chapter.find("</head>"), "<style>" + sheet.substr(0, 20000) + "</style>");
        // The 3 is the length of "<h1", so the text becomes its first attribute. It starts like a
        // sheet and not like a list of declarations, and a quote within its first 300 bytes ends
        // the attribute early, so the HTML reader is tried as well.
        chapter.insert(chapter.find("<h1") + 3, " style=\"" + sheet.substr(0, 300) + "\"");
        variants.push_back({"css-" + name, "epub", book.zip()});
    }
    return variants;
}

// Order and target go in unescaped and unchecked, so they may be no number and no path at all.
// Inner entries are placed inside this one, behind its content element.
inline std::string navPoint(const std::string& order, const std::string& src, const std::string& inner = std::string())
{
    return "<navPoint playOrder=\"" + order + "\"><navLabel><text>L" + order + "</text></navLabel><content src=\"" +
           src + "\"/>" + inner + "</navPoint>\n";
}

inline std::vector<Variant> hostileNcx(const EpubFiles& seed)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap>\n";
    const std::string tail = "</navMap></ncx>\n";
    std::string deep;
    // Opens 5000 levels and closes them together below. The play order falls from 5000 to 1 while
    // the depth grows, so sorting by it reverses the order of the document.
    for (int i = 0; i < 5000; ++i) {
        deep += "<navPoint playOrder=\"" + std::to_string(5000 - i) +
                "\"><navLabel><text>d</text></navLabel><content src=\"Text/c2.xhtml#item" + std::to_string(i % 64) +
                "\"/>";
    }
    deep += repeat("</navPoint>", 5000);
    std::string wide;
    // 5000 entries on one level share the play orders 0 to 6, so many are equal and need a stable
    // or at least consistent order. Many fragments name no element of the chapters.
    for (int i = 0; i < 5000; ++i) {
        wide += navPoint(std::to_string(i % 7), "Text/c" + std::to_string(1 + i % 6) + ".xhtml#p" + std::to_string(i));
    }
    // Play orders at and beyond the limits of int, empty or with letters; targets that are the
    // table itself, the package or a picture; paths out of the book with plain and encoded dots;
    // broken percent signs; and entries with no label or two targets.
    const std::vector<std::pair<std::string, std::string>> maps = {
        {"orders", navPoint("2147483647", "Text/c1.xhtml") + navPoint("99999999999999999999", "Text/c2.xhtml") +
                       navPoint("-2147483648", "Text/c3.xhtml") + navPoint("-99999999999", "Text/c4.xhtml") +
                       navPoint("", "Text/c5.xhtml") + navPoint("x7", "Text/c6.xhtml") +
                       navPoint("3", "Text/c1.xhtml") + navPoint("3", "Text/c1.xhtml")},
        {"selfreference", navPoint("1", "toc.ncx") + navPoint("2", "content.opf") + navPoint("3", "Images/g.gif") +
                              navPoint("4", "Styles/book.css") + navPoint("5", "../META-INF/container.xml") +
                              navPoint("6", "Text/c1.xhtml",
                                       navPoint("7", "toc.ncx#x", navPoint("8", "Text/c1.xhtml")))},
        {"escapes", navPoint("1", "../../../../etc/passwd") + navPoint("2", "/etc/passwd") +
                        navPoint("3", "Text/c1.xhtml%00.png") + navPoint("4", "Text%3Fc1.xhtml") +
                        navPoint("5", "%2e%2e/%2e%2e/x") + navPoint("6", "file:///etc/passwd") +
                        navPoint("7", "C:\\Windows\\x") + navPoint("8", "") + navPoint("9", "#") +
                        navPoint("10", "Text/c1.xhtml#" + std::string(70000, 'a')) + navPoint("11", "%") +
                        navPoint("12", "%zz%") + navPoint("13", "Text/c1.xhtml?x=1") +
                        navPoint("14", "/dev/zero")},
        {"deep", deep},
        {"wide", wide},
        {"unlabelled", "<navPoint><content src=\"Text/c1.xhtml\"/><content src=\"Text/c2.xhtml\"/></navPoint>"
                       "<navPoint playOrder=\"1\"/><navLabel><text>stray</text></navLabel><content src=\"x\"/>"
                       "<text>stray text</text>"},
    };
    std::vector<Variant> variants;
    for (const auto& [name, map] : maps) {
        EpubFiles book = seed;
        book.at("OEBPS/toc.ncx") = head + map + tail;
        variants.push_back({"ncx-" + name, "epub", book.zip()});
    }
    // The spine's table of contents names a chapter, the package, or nothing.
    for (const char* toc : {"c1", "nosuchid", "css", "png"}) {
        EpubFiles book = seed;
        // Changes the spine's attribute but not the manifest, so the real table of contents stays
        // listed there under its own id.
        replaceAll(book.at("OEBPS/content.opf"), "toc=\"ncx\"", std::string("toc=\"") + toc + "\"");
        variants.push_back({std::string("ncx-toc-") + toc, "epub", book.zip()});
    }
    {
        EpubFiles book = seed;
        std::string& opf = book.at("OEBPS/content.opf");
        // The item keeps the id and media type of a table of contents while its data is the
        // package document.
        replaceAll(opf, "href=\"toc.ncx\"", "href=\"content.opf\"");
        variants.push_back({"ncx-is-package", "epub", book.zip()});
    }
    return variants;
}

// References that try to leave the book or to change which part of a path is the archive.
inline std::vector<Variant> hostileReferences(const EpubFiles& seed)
{
    // Absolute and climbing paths, device files whose reading would not end, encoded separators
    // and NUL, a drive letter, and two forms that normalization may bring back inside the book. A
    // reader that opened /dev/zero or waited on its own input would run into the test's time
    // bound.
    static const char* const targets[] = {
        "../../../../../../etc/passwd", "/etc/passwd", "/dev/zero", "/proc/self/fd/0", "Text/c1.xhtml%00.png",
        "..%2F..%2F..%2Fetc%2Fpasswd", "Images%3Fg.gif", "%00", "file:///dev/zero", "C:\\x\\y.gif",
        "./Images/./g.gif", "Images/../../../x.gif", "%zz", "Images/g.gif:extra",
    };
    std::vector<Variant> variants;
    int index = 0;
    for (const char* target : targets) {
        const std::string reference = target;
        EpubFiles book = seed;
        // This reference and the one to the package below stay valid together because both entries
        // exist already and at() appends nothing.
        std::string& chapter = book.at("OEBPS/Text/c4.xhtml");
        // The target is used as it is and with "../" in front, because the chapter lies one folder
        // below the package and both bases should be tried.
        chapter.insert(chapter.find("<h2>"), "<p><img src=\"" + reference + "\"/><img src=\"../" + reference +
                                                 "\" width=\"10\"/><a href=\"" + reference + "\">link</a>"
                                                 "<image xlink:href=\"" + reference + "\"/></p>\n");
        chapter.insert(chapter.find("</head>"),
                       "<link rel=\"stylesheet\" type=\"text/css\" href=\"" + reference + "\"/>");
        std::string& opf = book.at("OEBPS/content.opf");
        // Manifest entries that point outside, used by the spine and the guide.
        opf.insert(opf.find("</manifest>"),
                   "<item id=\"evil\" href=\"" + reference + "\" media-type=\"application/xhtml+xml\"/>"
                   "<item id=\"evilcss\" href=\"" + reference + "\" media-type=\"text/css\"/>");
        // The bad item comes last in the spine, behind the six intact chapters.
        opf.insert(opf.find("</spine>"), "<itemref idref=\"evil\"/>");
        opf.insert(opf.find("</guide>"), "<reference type=\"cover\" title=\"c\" href=\"" + reference + "\"/>");
        // At odd numbers the cover named in the metadata is the bad one too; at even numbers the
        // good one stays beside the bad guide entry. So a cover search meets both situations.
        if (index % 2 == 1) {
            replaceAll(opf, "<meta name=\"cover\" content=\"cover-img\"/>", "<meta name=\"cover\" content=\"evil\"/>");
        }
        variants.push_back({"ref-" + std::to_string(index), "epub", book.zip()});
        // The container's package path itself.
        EpubFiles moved = seed;
        // Replaces the path of the package, so the book has to fail or find its package in another
        // way. Each target thus yields two variants.
        replaceAll(moved.at("META-INF/container.xml"), "OEBPS/content.opf", reference);
        variants.push_back({"ref-root-" + std::to_string(index), "epub", moved.zip()});
        ++index;
    }
    return variants;
}

inline std::vector<Variant> hostileSpines(const EpubFiles& seed)
{
    std::vector<Variant> variants;
    // Copies the seed for each call, lets the change edit the package and packs the result, so the
    // variants do not affect one another.
    const auto withOpf = [&seed](const std::function<void(std::string&)>& change) {
        EpubFiles book = seed;
        change(book.at("OEBPS/content.opf"));
        return book.zip();
    };
    const auto spine = [](const std::string& items) {
        // The items are captured by value, since the returned function outlives the parameter.
        return [items](std::string& opf) {
            const std::size_t start = opf.find("<spine");
            const std::size_t end = opf.find("</spine>");
            // The replaced part ends before "</spine>", so the closing tag stays and the document
            // remains well-formed.
            opf.replace(start, end - start, "<spine toc=\"ncx\">" + items);
        };
    };
    variants.push_back({"spine-empty", "epub", withOpf(spine(""))});
    variants.push_back({"spine-odd", "epub",
                        withOpf(spine("<itemref idref=\"ncx\"/><itemref idref=\"css\"/><itemref idref=\"png\"/>"
                                      "<itemref idref=\"cover-img\"/><itemref/><itemref idref=\"\"/>"
                                      "<itemref idref=\"c1\"/>"))});
    // More blocks with images than the parse cache's image records can name.
    variants.push_back({"spine-repeated", "epub", withOpf(spine(repeat("<itemref idref=\"c4\"/>", 70)))});
    // The spine names a picture three times, so the book has blocks but no chapter text.
    variants.push_back({"spine-only-images", "epub", withOpf(spine(repeat("<itemref idref=\"png\"/>", 3)))});
    variants.push_back({"spine-package", "epub", withOpf([](std::string& opf) {
                            opf.insert(opf.find("</manifest>"),
                                       "<item id=\"self\" href=\"content.opf\" media-type=\"application/xhtml+xml\"/>"
                                       "<item id=\"box\" href=\"../META-INF/container.xml\" media-type=\"text/css\"/>"
                                       "<item id=\"mime\" href=\"../mimetype\" media-type=\"application/xhtml+xml\"/>");
                            replaceAll(opf, "<itemref idref=\"c1\"/>",
                                       "<itemref idref=\"self\"/><itemref idref=\"box\"/><itemref idref=\"mime\"/>"
                                       "<itemref idref=\"c1\"/>");
                        })});
    variants.push_back({"spine-first", "epub", withOpf([](std::string& opf) {
                            const std::size_t start = opf.find("<spine");
                            // The 8 is the length of "</spine>", so the closing tag moves along
                            // with the rest.
                            const std::size_t end = opf.find("</spine>") + 8;
                            const std::string spineText = opf.substr(start, end - start);
                            opf.erase(start, end - start);
                            // The spine now comes before the manifest, so its ids cannot be
                            // resolved in a single pass from top to bottom.
                            opf.insert(opf.find("<manifest>"), spineText);
                        })});
    variants.push_back({"spine-duplicate-ids", "epub", withOpf([](std::string& opf) {
                            // The match includes id=" and so leaves the idref attributes alone.
                            // Two items are now called c1 and two c3, while the spine's c2 and its
                            // table of contents "ncx" name nothing.
                            replaceAll(opf, "id=\"c2\"", "id=\"c1\"");
                            replaceAll(opf, "id=\"ncx\"", "id=\"c3\"");
                        })});
    variants.push_back({"spine-big-manifest", "epub", withOpf([](std::string& opf) {
                            std::string items;
                            for (int i = 0; i < 5000; ++i) {
                                // The new ids are unique, but they name the six chapters again and
                                // with a style sheet's media type, so a lookup by path finds many
                                // items for one file.
                                items += "<item id=\"i" + std::to_string(i) + "\" href=\"Text/c" +
                                         std::to_string(1 + i % 6) + ".xhtml\" media-type=\"text/css\"/>";
                            }
                            opf.insert(opf.find("</manifest>"), items);
                        })});
    {
        // A chapter that is no text at all, and empty ones.
        EpubFiles book = seed;
        book.at("OEBPS/Text/c2.xhtml") = pngHeader(10, 10);
        book.at("OEBPS/Text/c3.xhtml") = "";
        book.at("OEBPS/Text/c5.xhtml") = "<html/>";
        book.at("OEBPS/Text/c6.xhtml") = std::string(3000, '\0');
        variants.push_back({"spine-binary-chapters", "epub", book.zip()});
    }
    {
        // No container: the package is found by its extension.
        EpubFiles book = seed;
        // Index 1 is the container, as richEpub adds it directly after "mimetype".
        book.entries.erase(book.entries.begin() + 1);
        variants.push_back({"spine-no-container", "epub", book.zip()});
    }
    {
        // Entry names in the archive that look like paths out of it.
        EpubFiles book = seed;
        book.at("../../evil.xhtml") = page("evil", "<p>evil</p>");
        book.at("/abs.xhtml") = page("abs", "<p>abs</p>");
        book.at("OEBPS/Text/") = "";
        // The length of 21 keeps the NUL inside the name; code that treats names as C strings
        // would see "OEBPS/Text/n".
        book.at(std::string("OEBPS/Text/n\0ul.xhtml", 21)) = page("nul", "<p>nul</p>");
        // Points a chapter of the spine at the text of the odd entry name, so that name is used
        // and not merely present.
        replaceAll(book.at("OEBPS/content.opf"), "href=\"Text/c6.xhtml\"", "href=\"../../evil.xhtml\"");
        variants.push_back({"spine-entry-names", "epub", book.zip()});
    }
    return variants;
}

// Image headers with sizes no picture has, cut short, or of another type than named.
inline std::vector<Variant> hostileImages(const EpubFiles& seed)
{
    // Each set holds three images, for the PNG, the GIF and the BMP entry in this order. The sizes
    // try products beyond 32 bits, the negation of INT32_MIN, which does not fit an int, and a
    // ratio with a zero side. The cut PNG ends after its width: 8 + 8 + 4 = 20 bytes.
    const std::vector<std::pair<std::string, std::vector<std::string>>> sets = {
        {"huge", {pngHeader(70000, 1000), gifHeader(65535, 65535), bmpHeader(100000, -100000)}},
        {"extreme", {pngHeader(0x7FFFFFFF, 0xFFFFFFFF), gifHeader(0, 65535), bmpHeader(-5, INT32_MIN)}},
        {"zero", {pngHeader(0, 0), gifHeader(0, 0), bmpHeader(0, 0)}},
        {"cut", {pngHeader(640, 480).substr(0, 20), "GIF8", "B"}},
        {"swapped", {gifHeader(10, 10), bmpHeader(20, 20), pngHeader(30, 30)}},
    };
    std::vector<Variant> variants;
    for (const auto& [name, images] : sets) {
        EpubFiles book = seed;
        book.at("OEBPS/Images/a b.png") = images[0];
        book.at("OEBPS/Images/g.gif") = images[1];
        book.at("OEBPS/Images/b.bmp") = images[2];
        // Enough of them that their displayed heights decide the page breaks.
        std::string& chapter = book.at("OEBPS/Text/c4.xhtml");
        chapter.insert(chapter.find("<h2>"), repeat("<p><img src=\"../Images/a%20b.png\"/></p>\n", 12));
        variants.push_back({"image-" + name, "epub", book.zip()});
    }
    return variants;
}

inline std::vector<Variant> zipLayouts(const EpubFiles& seed)
{
    std::vector<Variant> variants;
    {
        ZipFixture streamed = seed.fixture([](ZipFixture::Entry& entry) {
            entry.dataDescriptor = true;
            // Half of the descriptor's users write a signature before it and half do not, so the
            // even or odd length of the name gives a mixture of both in one archive.
            entry.descriptorSignature = entry.name.size() % 2 == 0;
        });
        // Without a directory the entries can be found only by walking the local headers, and the
        // sizes stand behind the data instead of before it.
        streamed.withoutCentralDirectory();
        const std::string bytes = streamed.bytes();
        variants.push_back({"layout-streamed", "epub", bytes});
        variants.push_back({"layout-streamed-cut", "epub", bytes.substr(0, bytes.size() * 2 / 3)});
    }
    {
        // Damaged deflate data, lying sizes, a duplicate name.
        ZipFixture fixture = seed.fixture([](ZipFixture::Entry& entry) {
            if (entry.name == "OEBPS/Text/c2.xhtml") {
                // The first 200 bytes are real deflate data, so the inflater may already have
                // delivered text when it meets the damage.
                entry.rawData = ZipFixture::deflateRaw(entry.data).substr(0, 200) + std::string(100, '\x55');
            } else if (entry.name == "OEBPS/Text/c3.xhtml") {
                // Declares three times the real size here and half of it below, so trusting the
                // number gives a buffer that stays partly unfilled or one that is too small.
                entry.declaredSize = static_cast<std::uint32_t>(entry.data.size() * 3);
            } else if (entry.name == "OEBPS/Text/c4.xhtml") {
                entry.declaredSize = static_cast<std::uint32_t>(entry.data.size() / 2);
            }
        });
        // Added after the seed's entries, so it is the later of the two and its text shows which
        // one a reader took.
        fixture.deflated("OEBPS/Text/c1.xhtml", page("dup", "<p>the second of two entries with one name</p>"));
        variants.push_back({"layout-damaged-entries", "epub", fixture.bytes()});
    }
    {
        // An inflation bomb as a chapter, and one as the style sheet.
        const ZipFixture bombs = seed.fixture([](ZipFixture::Entry& entry) {
            if (entry.name == "OEBPS/Text/c2.xhtml" || entry.name == "OEBPS/Styles/book.css") {
                // The declared size of 64 MiB is true, so comparing sizes does not reveal it; a
                // reader needs a limit of its own. Two entries are built this way.
                entry.rawData = ZipFixture::deflateZeros(64u << 20);
                entry.declaredSize = 64u << 20;
            }
        });
        variants.push_back({"layout-bombs", "epub", bombs.bytes()});
    }
    {
        // A local header hides another zip inside an entry's data.
        EpubFiles book = seed;
        book.at("OEBPS/Images/inner.zip") = seed.zip();
        // The inserted mark also pushes the XML declaration away from the start, where XML
        // requires it to be.
        book.at("OEBPS/Text/c1.xhtml").insert(0, "PK\x03\x04");
        const std::string bytes = book.zip();
        variants.push_back({"layout-nested-zip", "epub", bytes});
        // 30 bytes are more than the 22-byte end record, so the cut also reaches into the
        // directory.
        variants.push_back({"layout-nested-zip-cut", "epub", bytes.substr(0, bytes.size() - 30)});
    }
    {
        // Two chapters' directory records point at one chapter's data: the
        // second is refused, whichever block the reader opens at.
        const ZipFixture fixture = seed.fixture();
        std::string bytes = fixture.bytes();
        std::size_t shared = 0;
        // Works because fixture() adds the entries in the order of seed.entries.
        for (std::size_t index = 0; index < seed.entries.size(); ++index) {
            if (seed.entries[index].first == "OEBPS/Text/c1.xhtml") {
                shared = fixture.localHeaderOffset(index);
            }
        }
        const std::string name = "OEBPS/Text/c3.xhtml";
        for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4)) {
            // The signature can also occur by chance in compressed data, so the name at offset 46,
            // behind the fixed part, has to match before anything is written.
            if (bytes.compare(at + 46, name.size(), name) == 0) {
                for (int k = 0; k < 4; ++k) {
                    // Writes the offset in little-endian order into the directory record. The
                    // local header of c3 is not touched, so the name found there differs from the
                    // one in the directory.
                    bytes[at + 42 + k] = static_cast<char>((shared >> (8 * k)) & 0xFF);
                }
            }
        }
        variants.push_back({"layout-overlapping-entries", "epub", bytes});
    }
    variants.push_back({"layout-empty-file", "epub", ""});
    variants.push_back({"layout-not-zip", "epub", "%PDF-1.4 this is no zip at all\n" + std::string(5000, 'x')});
    // 4 + 18 = 22 bytes form a complete end record with all counts at zero: a valid archive that
    // holds no book.
    variants.push_back({"layout-end-record-only", "epub", std::string("PK\x05\x06", 4) + std::string(18, '\0')});
    return variants;
}

inline std::vector<Variant> hostileTxts(const std::string& novel, std::uint32_t seed)
{
    // The functions below that draw from it run at once, in the order of the add calls, so moving
    // a call changes the random variants after it.
    Random random(seed);
    std::vector<Variant> variants;
    const auto add = [&variants](const std::string& name, std::string bytes) {
        variants.push_back({"txt-" + name, "txt", std::move(bytes)});
    };
    add("plain", novel);
    add("empty", "");
    add("newlines", std::string(5000, '\n'));
    add("spaces", repeat("     \r\n", 1000));
    add("crlf", [&novel] {
        std::string text = novel;
        replaceAll(text, "\n", "\r\n");
        return text;
    }());
    add("cr-only", [&novel] {
        std::string text = novel;
        replaceAll(text, "\n", "\r");
        return text;
    }());
    add("bom", "\xEF\xBB\xBF" + novel);
    add("utf16le", [&novel] {
        std::string text = "\xFF\xFE";
        // Widens the bytes of the UTF-8 text one by one, low byte first. The result is valid
        // UTF-16, and its ASCII parts and line ends survive, but the Chinese headings no longer
        // look like headings.
        for (char c : novel) {
            text.push_back(c);
            text.push_back('\0');
        }
        return text;
    }());
    add("utf16be", [&novel] {
        std::string text = "\xFE\xFF";
        for (char c : novel) {
            text.push_back('\0');
            text.push_back(c);
        }
        return text;
    }());
    add("nul", [&novel, &random] {
        std::string text = novel;
        for (int i = 0; i < 40; ++i) {
            // The count of 1 with a character inserts a NUL; a C string could not carry one.
            text.insert(random.below(text.size()), 1, '\0');
        }
        return text;
    }());
    add("badutf8", [&novel, &random] {
        std::string text = novel;
        static const char* const junk[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF8\x88\x80\x80\x80", "\xFF", "\xE4\xB8",
                                           "\x80", "\xEF\xBF\xBE", "\x01\x02\x1B"};
        for (int i = 0; i < 60; ++i) {
            // The places are counted in bytes, so the junk can also split a character that was
            // intact.
            text.insert(random.below(text.size()), junk[random.below(sizeof junk / sizeof junk[0])]);
        }
        return text;
    }());
    // The sign takes three bytes in UTF-8 and one is kept. It first occurs in the first line of
    // chapter one, so the book is the preamble, one heading and a broken character.
    add("cut-mid-char", novel.substr(0, novel.find("路") + 1));
    // The line has 20000 * 30 = 600000 bytes without a newline, between two normal chapters.
    add("long-line", "第1章 长\n" + repeat("很长的一行没有换行。", 20000) + "\n第2章 短\n短。\n");
    // 300000 letters offer no place to break, so the layout has to split the word itself.
    add("long-word", "第1章 长\n" + std::string(300000, 'w') + "\n");
    // Begins like a chapter heading 30000 times before the closing sign comes. A search that tries
    // again from each start would take time that grows with the square of the length.
    add("long-heading-like", repeat("第", 30000) + "章\n" + novel);
    // 300 chapters without a line of text, so each heading is followed directly by the next.
    add("headings-only", [] {
        std::string text;
        for (int i = 1; i <= 300; ++i) {
            text += "第" + std::to_string(i) + "章\n";
        }
        return text;
    }());
    // Markup that has to show as text. "]]>" would end a CDATA section early if the converter
    // wrapped the text in one.
    add("markup", "第1章 <b>&amp;</b>;;;\n<p>text</p> & <script>x</script> ]]> <![CDATA[ y ]]>\n"
                  "第2章 a;b;c;\n&#0; &lt; &nbsp;\n");
    add("binary", [&random] {
        std::string text(60000, '\0');
        for (char& c : text) {
            c = random.byte();
        }
        return text;
    }());
    // The literals are split because a hex escape takes in all hex digits that follow: "\xE7"
    // directly before "ade" would be read as one number too large for a char.
    add("latin1", "Chapter 1\nCaf\xE9 cr\xE8me br\xFB" "l\xE9" "e, na\xEF" "ve fa\xE7" "ade.\n"
                  "1. Eins\n\xC4" "rger \xFC\xF6\xE4\xDF\n");
    // Cuts and flips of the plain book.
    for (int i = 0; i < 2; ++i) {
        // The place is counted in bytes, so the cut can fall inside a character.
        add("cut" + std::to_string(i), novel.substr(0, random.below(novel.size())));
        std::string flipped = novel;
        for (int f = 0; f < 20; ++f) {
            // C++17 evaluates the right side first, so the byte is drawn before its place. A place
            // can come up twice, which leaves fewer than 20 changed bytes.
            flipped[random.below(flipped.size())] = random.byte();
        }
        add("flip" + std::to_string(i), std::move(flipped));
    }
    return variants;
}

} // namespace hostile
