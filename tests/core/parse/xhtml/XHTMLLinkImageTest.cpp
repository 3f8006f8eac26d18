/*
 * Checks how links and images in a chapter end up in the block data and in the model's tables.
 * Most tests write a small EPUB, parse one of its entries as a block, then compare the decoded
 * events with the link targets, image paths and display sizes stored for that block. Links and
 * images are numbered per block in reading order, and a reference that is not accepted takes no
 * number. The pictures are bare PNG headers, because the tests depend only on their dimensions.
 * The last test also counts pages, to see that a picture as high as the page does not spill onto a
 * second one.
 */
#include "tests/core/parse/xhtml/XHTMLChapterFixture.h"

#include "core/parse/xhtml/TextHyperlink.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Most significant byte first, as PNG stores its numbers. Each cast keeps the low eight bits of
// the shifted value: 400 becomes 00 00 01 90.
std::string be32(unsigned int value)
{
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string png(unsigned int width, unsigned int height)
{
    // The length 16 is given because the literal contains zero bytes, at which the string would
    // otherwise end. It covers the 8-byte signature, the chunk length and the IHDR tag, so the
    // width lands at offset 16 and the height at 20.
    std::string data = std::string("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + be32(width) + be32(height);
    // Zeros fill the rest up to 64 bytes; there is no pixel data.
    data.resize(64, '\0');
    return data;
}

class XHTMLLinkImageTest : public XHTMLChapterFixture {
protected:
    // Maps link number to target. at() throws if the block has no table, so the block must have
    // been prepared.
    std::map<int, std::string> links(int block) const { return model->getHyperlinkIdAddressMap()->at(block); }

    // Keeps the events that start with the prefix, in block order, so an index into the result
    // counts occurrences within the block.
    std::vector<std::string> matching(const std::string& prefix, int block = 0) const
    {
        std::vector<std::string> found;
        for (const std::string& event : events(block)) {
            if (event.rfind(prefix, 0) == 0) {
                found.push_back(event);
            }
        }
        return found;
    }

    // Width and height as laid out on the page, not the picture's own size, or "none" if the block
    // has no picture with this number.
    std::string displayed(int image, int block = 0) const
    {
        const auto& sizes = model->getBlockIndexImageThumbnailSizeMap()->at(block);
        const auto found = sizes.find(image);
        return found == sizes.end() ? "none"
                                    : std::to_string(found->second.width) + "x" + std::to_string(found->second.height);
    }

    std::string imagePath(int image, int block = 0) const
    {
        const auto& paths = model->getBlockIndexImagePathMap()->at(block);
        const auto found = paths.find(image);
        return found == paths.end() ? "none" : found->second;
    }
};

// ---- hyperlinks ----

TEST_F(XHTMLLinkImageTest, LinkTargetsAreAddressesOfTheBookOrTheHrefAsWritten)
{
    // The link texts 1 to 12 show which links survive. Relative targets are resolved against the
    // chapter's folder after percent-decoding, so "..%2FText%2Fc%203.xhtml" becomes "OEBPS/Text/c
    // 3.xhtml", and a bare "#fn1" gets the chapter's own path. Links 5, 6, 8, 9, 10 and 11 are
    // dropped: no href, an empty one, or one that decodes to a colon, a leading slash, backslashes
    // or a zero byte.
    writeBook({{"OEBPS/Text/c1.xhtml",
                chapter("<p><a href=\"c2.xhtml#s1\">1</a><a href=\"../Text/c2.xhtml\">2</a><a href=\"#fn1\">3</a>"
                        "<a href=\"https://example.org/a?b=1\">4</a><a>5</a><a href=\"\">6</a>"
                        "<a href=\"mailto:x@example.org\">7</a><a href=\"c%3Ax.xhtml\">8</a>"
                        "<a href=\"%2Fetc%2Fpasswd\">9</a><a href=\"..%5C..%5Cx\">10</a><a href=\"#a%00b\">11</a>"
                        "<a href=\"..%2FText%2Fc%203.xhtml\">12</a></p>")}});
    ASSERT_TRUE(parseEntry("Text/c1.xhtml"));
    EXPECT_EQ((std::map<int, std::string>{{0, "OEBPS/Text/c2.xhtml#s1"},
                                          {1, "OEBPS/Text/c2.xhtml"},
                                          {2, "OEBPS/Text/c1.xhtml#fn1"},
                                          {3, "https://example.org/a?b=1"},
                                          {4, "mailto:x@example.org"},
                                          {5, "OEBPS/Text/c 3.xhtml"}}),
              links(0));
    // The attributes are the block, the link number and the kind, which is 15 for a target inside
    // the book and 37 for one kept as written. Numbers run on without gaps, so link 7 has number 4
    // and link 12 has number 5.
    EXPECT_EQ((Texts{"attrs {1=0 2=0 3=15}", "attrs {1=0 2=1 3=15}", "attrs {1=0 2=2 3=15}", "attrs {1=0 2=3 3=37}",
                     "attrs {1=0 2=4 3=37}", "attrs {1=0 2=5 3=15}"}),
              matching("attrs"));
    // Links without a usable href write no run; their text joins the paragraph.
    EXPECT_EQ(6u, matching("begin 53").size());
    EXPECT_EQ((Texts{"123456789101112"}), paragraphTexts());
}

TEST_F(XHTMLLinkImageTest, LinkNumbersRestartInEveryBlock)
{
    writeBook({{"OEBPS/Text/c1.xhtml", chapter("<p><a href=\"a.xhtml\">a</a><a href=\"b.xhtml\">b</a></p>"
                                               "<p><a href=\"c.xhtml\">c</a></p>")},
               {"OEBPS/Text/c2.xhtml", chapter("<p><a href=\"d.xhtml\">d</a></p>")}});
    ASSERT_TRUE(parseEntry("Text/c1.xhtml", 4));
    ASSERT_TRUE(parseEntry("Text/c2.xhtml", 5));
    // The third link of block 4 has number 2, counted across both of its paragraphs. Block 5 is
    // parsed in the same pass and starts again at 0.
    EXPECT_EQ("attrs {1=4 2=2 3=15}", matching("attrs", 4).back());
    EXPECT_EQ((Texts{"attrs {1=5 2=0 3=15}"}), matching("attrs", 5));
    EXPECT_EQ((std::map<int, std::string>{{0, "OEBPS/Text/d.xhtml"}}), links(5));
}

TEST_F(XHTMLLinkImageTest, LinkRunCarriesTheLinkColourUnlessStyled)
{
    writeBook({{"OEBPS/Text/c1.xhtml",
                chapter("<p><a href=\"a.xhtml\">a<b>b</b></a>c<a class=\"k\" href=\"b.xhtml\">d</a></p>",
                        "<style>a.k{color:#00ff00}</style>")}});
    ASSERT_TRUE(parseEntry("Text/c1.xhtml"));
    // Entry 51 is the text colour. The bold run inside the first link repeats the link's default
    // colour next to its own weight, while the rule for a.k replaces that default in the second
    // link.
    EXPECT_EQ((Texts{"begin 51", "style {110=1.0em}", "begin 53", "attrs {1=0 2=0 3=15}",
                     "style {51=#034fcd 110=1.0em}", "text \"a\"", "begin 28", "style {1=2 51=#034fcd 110=1.0em}",
                     "text \"b\"", "end 28", "end 53", "text \"c\"", "begin 53", "attrs {1=0 2=1 3=15}",
                     "style {51=#00ff00 110=1.0em}", "text \"d\"", "end 53"}),
              paragraph(0));
}

TEST_F(XHTMLLinkImageTest, NestedLinksEachEndTheirOwnRun)
{
    writeBook({{"OEBPS/Text/c1.xhtml",
                chapter("<p><a href=\"a.xhtml\">x<a href=\"b.xhtml\">y</a>z</a></p>"
                        "<p><a href=\"c.xhtml\">x<a>y</a>z</a>w</p>")}});
    ASSERT_TRUE(parseEntry("Text/c1.xhtml"));
    // Reduces a paragraph to its link boundaries and texts, so styles and attributes do not
    // clutter the comparison.
    auto kinds = [this](int n) {
        Texts found;
        for (const std::string& event : paragraph(n)) {
            if (event == "begin 53" || event == "end 53" || event.rfind("text", 0) == 0) {
                found.push_back(event);
            }
        }
        return found;
    };
    // The text z comes after the inner link has ended but still lies in the outer one, so each end
    // has to close only the run its own element began.
    EXPECT_EQ((Texts{"begin 53", "text \"x\"", "begin 53", "text \"y\"", "end 53", "text \"z\"", "end 53"}), kinds(0));
    // The inner element without href does not end the outer run.
    EXPECT_EQ((Texts{"begin 53", "text \"xyz\"", "end 53", "text \"w\""}), kinds(1));
}

TEST_F(XHTMLLinkImageTest, CapturedLinksAndImagesKeepTheirAttributesAndPaths)
{
    writeBook({{"OEBPS/Images/a.png", png(10, 10)},
               {"OEBPS/Text/c1.xhtml",
                chapter("<ul><li>x<a href=\"c2.xhtml#s\">y</a><img src=\"../Images/a.png\"/></li></ul>")}});
    // The content of the list item is captured first and written later, so the link's attributes
    // and the image's path have to survive that detour.
    ASSERT_TRUE(parseEntry("Text/c1.xhtml"));
    const std::vector<std::string> all = events();
    const auto attributes = std::find(all.begin(), all.end(), "attrs {1=0 2=0 3=15}");
    ASSERT_NE(all.end(), attributes);
    // Checked before the next event is read, since the attribute list could be the last one.
    ASSERT_NE(all.end(), attributes + 1);
    // Replayed with its attribute list; a captured link gets no default colour.
    EXPECT_EQ("style {110=1.0em}", *(attributes + 1));
    EXPECT_EQ("begin 53", *(attributes - 1));
    EXPECT_EQ((Texts{"image 0 \"" + entryPath("OEBPS/Images/a.png") + "\""}), matching("image"));
    EXPECT_EQ((std::map<int, std::string>{{0, "OEBPS/Text/c2.xhtml#s"}}), links(0));
}

TEST(TextHyperlinkTest, KeepsItsValuesInFieldOrder)
{
    // The constructor takes the kind first, then the block and the link number. Three different
    // values make any mix-up show.
    const TextHyperlink link(37, 4, 2);
    EXPECT_EQ(4, link.blockIndex);
    EXPECT_EQ(2, link.hyperlinkId);
    EXPECT_EQ(37, link.kind);
}

// ---- images ----

TEST_F(XHTMLLinkImageTest, ImagesAreEntriesOfTheBookSizedByAttributesUnlessStyled)
{
    // One 400 x 300 picture is used four times, under a name whose space is written as %20 in the
    // references and as a plain space in the archive.
    writeBook({{"OEBPS/Images/a b.png", png(400, 300)},
               {"OEBPS/Text/c1.xhtml",
                chapter("<p><img src=\"../Images/a%20b.png\"/>"
                        "<img src=\"../Images/a%20b.png\" width=\"100\"/>"
                        "<img src=\"../Images/a%20b.png\" width=\"100\" style=\"width:50px\"/>"
                        "<img src=\"../Images/a%20b.png\" height=\"60\"/></p>")}});
    ASSERT_TRUE(parseEntry("Text/c1.xhtml"));
    const std::string path = entryPath("OEBPS/Images/a b.png");
    EXPECT_EQ((Texts{"image 0 \"" + path + "\"", "image 1 \"" + path + "\"", "image 2 \"" + path + "\"",
                     "image 3 \"" + path + "\""}),
              matching("image"));
    EXPECT_EQ(path, imagePath(0));
    // Held within the reading width of 300.
    EXPECT_EQ("300x225", displayed(0));
    // A single given side sets the other by the picture's ratio of 4 to 3: width 100 gives 75 and
    // height 60 gives 80. In the third image the style's 50 px wins over the attribute's 100, and
    // 37.5 is cut to 37.
    EXPECT_EQ("100x75", displayed(1));
    EXPECT_EQ("50x37", displayed(2));
    EXPECT_EQ("80x60", displayed(3));
    // One entry for each use, although all four show the same file.
    EXPECT_EQ(4u, model->getImageBlockIndexVector()->size());
}

TEST_F(XHTMLLinkImageTest, ImageOutsideAParagraphOpensOneOfKindTen)
{
    writeBook({{"OEBPS/Images/a.png", png(10, 10)},
               {"OEBPS/Text/c1.xhtml", chapter("<p>x<img src=\"../Images/a.png\"/></p>"
                                               "<img src=\"../Images/a.png\"/><img src=\"../Images/a.png\"/>"
                                               "<div><image xlink:href=\"../Images/a.png\" "
                                               "xmlns:xlink=\"http://www.w3.org/1999/xlink\"/></div>"
                                               "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                                               "<image href=\"../Images/a.png\"/></svg>")}});
    ASSERT_TRUE(parseEntry("Text/c1.xhtml"));
    // The image in the p continues that paragraph with a style entry of its own instead of opening
    // a new one.
    EXPECT_EQ((Texts{"begin 51", "style {110=1.0em}", "text \"x\"", "style {110=1.0em}",
                     "image 0 \"" + entryPath("OEBPS/Images/a.png") + "\""}),
              paragraph(0));
    // Two images directly in the body do not share a paragraph: image 1 is alone in paragraph 1,
    // and image 2 opens paragraph 2.
    EXPECT_EQ((Texts{"begin 10", "style {110=1.0em}", "image 1 \"" + entryPath("OEBPS/Images/a.png") + "\""}),
              paragraph(1));
    EXPECT_EQ("begin 10", paragraph(2).at(0));
    // Inside a div the svg image joins the div's paragraph.
    EXPECT_EQ("begin 51", paragraph(3).at(0));
    // An SVG 2 image names its picture by a plain href.
    EXPECT_EQ("image 4 \"" + entryPath("OEBPS/Images/a.png") + "\"", matching("image").at(4));
    EXPECT_EQ(5u, matching("image").size());
}

TEST_F(XHTMLLinkImageTest, ImagesThatAreNotEntriesOfTheBookAreSkipped)
{
    writeBook({{"OEBPS/Images/a.png", png(10, 10)},
               {"OEBPS/Text/c1.xhtml",
                chapter("<p>x<img src=\"../Images/missing.png\"/><img src=\"..%2FImages%2Fa.png%3Ax\"/>"
                        "<img src=\"%2Fetc%2Fpasswd\"/><img src=\"..%5CImages%5Ca.png\"/><img alt=\"none\"/>"
                        "<img src=\"../Images/a.png\"/></p>")}});
    ASSERT_TRUE(parseEntry("Text/c1.xhtml"));
    // Only the last one is an entry; it takes number 0.
    EXPECT_EQ((Texts{"image 0 \"" + entryPath("OEBPS/Images/a.png") + "\""}), matching("image"));
    // Five images are skipped but only three are logged as refused, so a skipped image does not
    // always leave this message.
    EXPECT_EQ(3u, log.log().count("refused image reference"));
}

TEST_F(XHTMLLinkImageTest, ImageInAChapterOutsideAnArchiveIsSkipped)
{
    // The picture does exist beside the chapter. It is skipped because the chapter's path has no
    // archive part to resolve the reference against.
    dir.write("a.png", png(10, 10));
    ASSERT_TRUE(parsePlain(chapter("<p>x<img src=\"a.png\"/></p>")));
    EXPECT_TRUE(matching("image").empty());
    EXPECT_EQ(1u, log.log().count("index < 0"));
}

TEST_F(XHTMLLinkImageTest, QuestionMarkDelimiterIsRefusedInReferences)
{
    // Set before the book is written and parsed, because the entry paths and the chapter prefix
    // are built with the delimiter in force.
    fs.setDelimiter('?');
    writeBook({{"OEBPS/Images/a.png", png(10, 10)},
               {"OEBPS/Text/c1.xhtml",
                chapter("<p><img src=\"../Images/a.png\"/><img src=\"../Images/a.png%3F\"/>"
                        "<a href=\"c2.xhtml%3Fx\">1</a><a href=\"c2.xhtml#s\">2</a></p>")}});
    ASSERT_TRUE(parseEntry("Text/c1.xhtml"));
    // %3F decodes to the delimiter, so the second image is dropped although the name before it is
    // a real entry.
    EXPECT_EQ((Texts{"image 0 \"" + entryPath("OEBPS/Images/a.png") + "\""}), matching("image"));
    // The first link is dropped for the same reason, and the second one takes number 0.
    EXPECT_EQ((std::map<int, std::string>{{0, "OEBPS/Text/c2.xhtml#s"}}), links(0));
}

TEST_F(XHTMLLinkImageTest, AChapterOfOnePageHighPictureIsOnePage)
{
    // The page is 800 high: the picture is scaled to fill it, as a comic's or
    // a picture book's chapters do, in the shapes their makers write.
    const std::vector<std::string> bodies = {
        "<img src=\"../Images/a.png\"/>",
        "\n<p><img src=\"../Images/a.png\" alt=\"\"/></p>\n",
        "<div style=\"text-align:center\"><img src=\"../Images/a.png\" style=\"height:100%\"/></div>",
        "<div>\n<img src=\"../Images/a.png\" style=\"width:100%\"/>\n</div>\n<p></p>",
        "<div><svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
        "width=\"100%\" height=\"100%\" viewBox=\"0 0 600 1600\"><image width=\"600\" height=\"1600\" "
        "xlink:href=\"../Images/a.png\"/></svg></div>",
    };
    for (const std::string& body : bodies) {
        // Rewriting the archive also drops its cached entry, so each round reads the new chapter
        // and not the previous one.
        writeBook({{"OEBPS/Images/a.png", png(600, 1600)}, {"OEBPS/Text/c1.xhtml", chapter(body)}});
        // Block 0's first picture stands alone on its page by its own rule;
        // block 1 takes the rule every other chapter follows.
        for (int block : {0, 1}) {
            // Each parse gets a fresh reader and paginator, so no page position is left over from
            // the previous body or block.
            startPass();
            ASSERT_TRUE(parseEntry("Text/c1.xhtml", block)) << body;
            // 600 x 1600 halved to the reading width of 300 is exactly 800 high, the full page.
            // All the shapes must reach this size, or the page count below would prove nothing.
            ASSERT_EQ("300x800", displayed(0, block)) << body;
            const BookModel::PageMap& pageMap = (*model->getBlockPageIndexMap())[block];
            // The entry under BlockTotalPageCount holds the number of pages in its block index
            // field. Line breaks and the empty paragraph around the picture must not add a page.
            EXPECT_EQ(1, pageMap.at(BookModel::BlockTotalPageCount).getBlockIndex()) << body << " in block " << block;
        }
    }

    // A picture that fills a page and the text after it: two pages.
    writeBook({{"OEBPS/Images/a.png", png(600, 1600)},
               {"OEBPS/Text/c1.xhtml", chapter("<div><img src=\"../Images/a.png\"/></div><p>After.</p>")}});
    startPass();
    ASSERT_TRUE(parseEntry("Text/c1.xhtml", 1));
    // The picture leaves no room on its page, so the paragraph has to start the second one.
    EXPECT_EQ(2, (*model->getBlockPageIndexMap())[1].at(BookModel::BlockTotalPageCount).getBlockIndex());
}

} // namespace
