/*
 * Builds two EPUBs from string pieces and writes them as zip files for pagination tests. Small
 * helpers wrap a body in a page, give text its length and make picture headers of a chosen size.
 * generatedChapters() assembles the bodies for generatedEpub(), which names them c0, c1 and so on
 * by position, so the links between chapters depend on their order. longChapterEpub() puts sixty
 * sections into a single file instead. The content comes from constants and loop counters alone,
 * so repeated calls give the same book.
 */
#include "tests/support/MixedBook.h"

#include "tests/support/ZipFixture.h"

#include <vector>

namespace {

// The header of a GIF image of this size: all the book reader reads of it.
std::string gif(unsigned int width, unsigned int height)
{
    // Width and height are 16-bit numbers, low byte first: 600 is 0x0258 and becomes 58 02. Sizes
    // above 65535 would lose their upper bits.
    const char size[] = {static_cast<char>(width & 0xFF), static_cast<char>(width >> 8),
                         static_cast<char>(height & 0xFF), static_cast<char>(height >> 8)};
    // The explicit length is needed because the size bytes can be zero: 40 x 30 gives 28 00 1E 00,
    // and a plain C string would end at the first 00.
    return "GIF89a" + std::string(size, sizeof size) + std::string(30, '\0');
}

// Puts the body into a complete page without escaping it, so a caller passes finished markup. The
// stylesheet link climbs one folder, which fits pages stored in OEBPS/Text and the sheet in
// OEBPS/Styles.
std::string xhtml(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>"
           "<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/></head>\n<body>\n" +
           body + "</body></html>\n";
}

// Gives an empty string for zero times; the chapter loops rely on that where a remainder such as
// item % 4 is 0.
std::string repeat(const std::string& text, int times)
{
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// The space at the end keeps words apart when the sentence is repeated or followed by other text.
const char* const Sentence = "The quick brown fox jumps over the lazy dog, again and again; ";
// Has no spaces but several full-width marks and paired quotes and brackets, so lines of it must
// break between characters rather than at blanks.
const char* const Chinese = "他走了很远的路，路上看见许多山和河。“你好！”（注）《书》";

// Chapters that exercise what the paginator treats specially: a book opening
// with an image, runs and line breaks, links, lists, tables with images and
// lists in cells, preformatted text, paragraphs longer than a text entry holds,
// images larger than a page or of unknown size, characters outside the Basic
// Multilingual Plane, and a chapter with no text at all.
std::vector<std::string> generatedChapters()
{
    std::vector<std::string> chapters;
    // Chapter 0. Its first link leads to c2.xhtml#target, which exists because the tables chapter
    // is pushed third and its heading has the id target. A chapter inserted before that one would
    // shift the names.
    chapters.push_back(xhtml(
        "<div><img src=\"../Images/cover.gif\" alt=\"cover\"/></div>\n"
        "<h1>Opening <span class=\"big\">chapter</span></h1>\n"
        "<p>First <b>bold</b> and <i>italic</i> with a <a href=\"c2.xhtml#target\">link into the tables</a>, "
        "an <a href=\"http://example.com/\">outside link</a> and<br/>a line break.<br/><br/>Two more.</p>\n" +
        repeat("<p class=\"indent\">" + repeat(Sentence, 4) + "<span class=\"big\">Large words</span> " +
                   repeat(Sentence, 2) + "<sup>1</sup><sub>2</sub></p>\n",
               30)));
    std::string lists = "<h2>Lists</h2>\n<ul>\n";
    for (int item = 0; item < 25; ++item) {
        // The different remainders mix the items: item 0 has a link and a picture but no sentence,
        // item 7 three sentences and a picture, item 10 two sentences and a link.
        lists += "<li>Item " + std::to_string(item) + " " + repeat(Sentence, item % 4) +
                 (item % 5 == 0 ? "<a href=\"c0.xhtml\">back</a>" : "") +
                 (item % 7 == 0 ? "<img src=\"../Images/small.gif\"/>" : "") + "</li>\n";
        // One extra item holds a numbered list that starts at 58, so its three items are 58, 59
        // and 60. The last of them consists of paragraphs instead of bare text.
        if (item == 10) {
            lists += "<li>Nested<ol start=\"58\"><li>" + repeat(Sentence, 3) + "</li><li>" + Chinese +
                     "</li><li><p>Paragraph in an item</p><p>" + repeat(Sentence, 5) + "</p></li></ol></li>\n";
        }
    }
    lists += "</ul>\n<p>Between the lists.</p>\n<ol>" + repeat("<li>" + repeat(Chinese, 3) + "</li>", 20) + "</ol>\n";
    // Still well-formed XML, though not valid as a list: an item without a parent list, then a
    // list with one item that is only a picture and one that is empty.
    lists += "<li>An item outside any list</li>\n<ul><li><img src=\"../Images/small.gif\"/></li><li></li></ul>\n";
    chapters.push_back(xhtml(lists));

    std::string tables = "<h2 id=\"target\">Tables</h2>\n<table border=\"1\"><caption>A caption</caption>\n";
    for (int row = 0; row < 40; ++row) {
        // The middle cell is empty in every third row. A link, a picture and a list meet in the
        // last cell of rows 0 and 36, the multiples of 4, 6 and 9 below 40.
        tables += "<tr><th>Row " + std::to_string(row) + "</th><td>" + repeat(Sentence, row % 3) + "</td><td>" +
                  (row % 4 == 0 ? "<a href=\"c1.xhtml\">lists</a>" : Chinese) +
                  (row % 6 == 0 ? "<img src=\"../Images/small.gif\"/>" : "") +
                  (row % 9 == 0 ? "<ul><li>in a cell</li><li>two</li></ul>" : "") + "</td></tr>\n";
    }
    // Adds a table inside a cell and a cell that belongs to no row, then a long paragraph so that
    // ordinary text follows the odd markup.
    tables += "</table>\n<p>After the table " + repeat(Sentence, 3) + "</p>\n"
              "<table><tr><td><table><tr><td>nested</td><td>" + repeat(Sentence, 4) + "</td></tr></table></td>"
              "<td>outer</td></tr></table>\n<td>a cell outside a row</td>\n<p>" + repeat(Sentence, 10) + "</p>\n";
    chapters.push_back(xhtml(tables));

    std::string pre = "<h2>Code</h2>\n<pre>";
    for (int line = 0; line < 120; ++line) {
        pre += "    line " + std::to_string(line) + "\tof code &lt;tag&gt; " + repeat("x", line % 50) + "\n";
    }
    // The carriage returns are written as character references because an XML parser turns a
    // literal CR LF into a single LF before the text is delivered.
    pre += "</pre>\n<p>Text <code>inline code</code> after.</p>\n<pre>\n\n\nblank lines&#13;&#10;CR LF&#13;\n\n</pre>\n";
    chapters.push_back(xhtml(pre));

    // One paragraph of some 45,000 characters: its text entries split, and its
    // page starts lie deep inside it.
    chapters.push_back(xhtml("<p>" + repeat(Sentence, 400) + repeat(Chinese, 300) + "</p>\n<p>Pictures " +
                             "<img src=\"../Images/huge.gif\"/> inside text " +
                             "<img src=\"../Images/unknown.jpg\"/> and " +
                             "<img class=\"sized\" src=\"../Images/small.gif\"/> sized.</p>\n<p>Styled taller than a page " +
                             repeat("<img style=\"height: 2000px\" src=\"../Images/small.gif\"/> and ", 3) + "</p>\n"
                             "<p><img src=\"../Images/huge.gif\"/></p>\n<p><img src=\"../Images/tall.gif\"/>" +
                             "<img src=\"../Images/tall.gif\"/><img src=\"../Images/tall.gif\"/></p>\n<p>" +
                             repeat("\xF0\x9F\x98\x80 smile \xF0\x9F\x98\x80", 200) + "</p>\n"));
    // Chapters 5 and 6 yield no text: the first has an empty element, the second a body with
    // nothing but the line break xhtml() puts there.
    chapters.push_back(xhtml("<div></div>\n"));
    chapters.push_back(xhtml(""));
    // The text has no paragraph or other block element around it, and a picture follows it
    // directly.
    chapters.push_back(xhtml("Text straight in the body, " + repeat(Sentence, 40) + "<img src=\"../Images/tall.gif\"/>"));
    // Cut short by an XML error: the open paragraph is never ended.
    chapters.push_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>"
                       "<p>Before</p><p>" + repeat(Sentence, 60) + "<b>bold</p></body></html>\n");
    // The picture is the last content of the chapter, so no text comes after it to close the page.
    chapters.push_back(xhtml("<p>Ends with a picture</p>\n<p><img src=\"../Images/huge.gif\"/></p>\n"));
    // Font sizes in em multiply the parent's size, so these letters are fifty and sixty times as
    // large as their surroundings, once for a whole paragraph and once in the middle of a line.
    chapters.push_back(xhtml("<p>" + repeat(Chinese, 40) + "</p>\n<p style=\"font-size: 50em\">Huge letters</p>\n"
                             "<p>Small <span style=\"font-size: 60em\">and huge</span> words</p>\n<p>The end.</p>\n"));
    return chapters;
}

}  // namespace

// The html flag changes just the start of the file and the line breaks; the sections are the same
// in both forms, and so are the entry name and the media type in the manifest.
std::string longChapterEpub(const std::string& path, bool html)
{
    const std::string lineBreak = html ? "<br>" : "<br/>";
    std::string body = "<div class=\"chapter\" id=\"chapter\"><h1>One long chapter</h1>\n";
    for (int s = 0; s < 60; ++s) {
        const std::string n = std::to_string(s);
        // The ids carry the section number, which keeps them unique and gives the links their
        // targets. The first link goes seven sections on and wraps at the end: section 10 leads to
        // h17, section 53 to h0. Remainders vary the lengths, so section 4 has one sentence in its
        // first list item, one in each table row and eight lines of preformatted text.
        body += "<div class=\"section\" id=\"s" + n + "\"><h2 id=\"h" + n + "\">Section " + n + "</h2>\n"
                "<p id=\"p" + n + "\">" + repeat(Sentence, 3) + "<a href=\"#h" + std::to_string((s + 7) % 60) +
                "\">a later section</a> <b>bold</b> <span class=\"big\">big</span> " + repeat(Sentence, 2) +
                lineBreak + Chinese + "</p>\n<div class=\"note\"><p>Note " + n + ": " + repeat(Chinese, 2) +
                "</p></div>\n<ul><li>One " + repeat(Sentence, s % 3) + "<a href=\"#p" + n +
                "\">back</a></li><li><p>Two</p><p>" + repeat(Sentence, 2) + "</p></li></ul>\n<table>"
                "<tr><th>Name</th><th>What it does</th></tr>" +
                repeat("<tr><td><code>tool</code></td><td>" + repeat(Sentence, 1 + s % 2) + "</td></tr>", 6) +
                "</table>\n<pre>" + repeat("  $ command --option value\n", 4 + s % 5) + "</pre>\n<p>" +
                "<img src=\"../Images/small.gif\" alt=\"\"/> After a picture. " + repeat(Chinese, 3) + "</p>\n" +
                repeat("<p class=\"indent\">" + repeat(Sentence, 5) + repeat(Chinese, 2) + "</p>\n", 4) + "</div>\n";
    }
    body += "</div>\n";
    // Both starts leave the head open; the shared text after them adds the styles and closes it.
    // In the HTML form the unquoted charset and the meta element without an end are what an XML
    // parser rejects.
    const std::string start = html ? "<!DOCTYPE html>\n<html><head><meta charset=utf-8><title>long</title>"
                                   : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>long</title>";
    const std::string chapter = start +
                                "<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/book.css\"/>"
                                "<style>div.note { margin-left: 2em } pre { font-size: 0.9em }</style></head>\n"
                                "<body>\n" + body + "</body></html>\n";
    // The path given here goes into container.xml, so the package file has to be added under
    // exactly this name. The hrefs in it are relative to OEBPS.
    ZipFixture zip = ZipFixture::epub("OEBPS/content.opf");
    zip.deflated("OEBPS/Text/long.xhtml", chapter)
        .deflated("OEBPS/content.opf",
                  "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
                  "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Long</dc:title></metadata>\n"
                  "<manifest><item id=\"long\" href=\"Text/long.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
                  "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/></manifest>\n"
                  "<spine><itemref idref=\"long\"/></spine>\n</package>\n")
        .deflated("OEBPS/Styles/book.css", "p.indent { text-indent: 2em } .big { font-size: 2em }\n")
        .stored("OEBPS/Images/small.gif", gif(40, 30));
    return zip.writeTo(path);
}

// Makes one zip entry per generated chapter, and a package file that lists them in the same order.
std::string generatedEpub(const std::string& path)
{
    const std::vector<std::string> chapters = generatedChapters();
    std::string manifest;
    std::string spine;
    ZipFixture zip = ZipFixture::epub("OEBPS/content.opf");
    // Manifest item, spine reference and zip entry are made from the same id in one pass, so the
    // reading order is the order of the vector.
    for (std::size_t n = 0; n < chapters.size(); ++n) {
        const std::string id = "c" + std::to_string(n);
        manifest += "<item id=\"" + id + "\" href=\"Text/" + id + ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "<itemref idref=\"" + id + "\"/>\n";
        zip.deflated("OEBPS/Text/" + id + ".xhtml", chapters[n]);
    }
    // Of the files that are not chapters, the stylesheet alone is listed; the pictures are in the
    // archive but not in the manifest.
    manifest += "<item id=\"css\" href=\"Styles/book.css\" media-type=\"text/css\"/>\n";
    // Written after the loop because it needs the finished manifest and spine. The picture sizes
    // are chosen by name: huge.gif is 2000 x 5000, while unknown.jpg stops after four bytes,
    // before any dimensions.
    zip.deflated("OEBPS/content.opf",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\">\n"
                 "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Mixed</dc:title></metadata>\n"
                 "<manifest>\n" + manifest + "</manifest>\n<spine>\n" + spine + "</spine>\n</package>\n")
        .deflated("OEBPS/Styles/book.css",
                  "p.indent { text-indent: 2em; margin-top: 0.5em; line-height: 1.5em }\n"
                  ".big { font-size: 2em }\nh1 { font-size: 1.8em; margin-bottom: 1em }\n"
                  "img.sized { width: 50%; height: auto }\ntd { padding-left: 4px }\n")
        .stored("OEBPS/Images/cover.gif", gif(600, 900))
        .stored("OEBPS/Images/small.gif", gif(40, 30))
        .stored("OEBPS/Images/huge.gif", gif(2000, 5000))
        .stored("OEBPS/Images/tall.gif", gif(300, 500))
        .stored("OEBPS/Images/unknown.jpg", "\xFF\xD8\xFF\xE0");
    return zip.writeTo(path);
}
