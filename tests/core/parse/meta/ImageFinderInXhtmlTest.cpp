/*
 * Checks which picture is taken from an XHTML page: the body's style sheet background if there is
 * one, otherwise the first usable img or SVG image. Each call writes the page and a style sheet
 * into a new small EPUB and reads the page back through the finder. One finder serves all calls of
 * a test, so a result must not depend on the page read before.
 */
#include "core/parse/meta/ImageFinderInXhtml.h"

#include "core/foundation/io/FileService.h"
#include "tests/core/parse/meta/EpubFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ImageFinderInXhtmlTest : public ::testing::Test {
protected:
    // Writes the page (and a style sheet) into a book and finds its image:
    // the entry name when the image lies in that book, else the whole result.
    std::string find(const std::string& page, const std::string& css = std::string())
    {
        // The counter gives each call its own file, so a test can call find several times without
        // rewriting a book.
        const std::string book = fixture.book("b" + std::to_string(++books) + ".epub", EpubFixture::opf(""),
                                              {{"OEBPS/Text/page.xhtml", page}, {"OEBPS/Styles/s.css", css}});
        const std::string image = finder.readImage(FileService(fixture.entry(book, "OEBPS/Text/page.xhtml")));
        // An empty entry name yields the part that all entries of this book share. A result
        // outside the book keeps its full path and so shows up in the failure message.
        const std::string prefix = fixture.entry(book, "");
        return image.compare(0, prefix.size(), prefix) == 0 ? image.substr(prefix.size()) : image;
    }

    EpubFixture fixture;
    ImageFinderInXhtml finder;
    int books = 0;
};

TEST_F(ImageFinderInXhtmlTest, TakesTheFirstImageOfThePage)
{
    // An img without src is passed over, and %20 is decoded before the path is resolved against
    // OEBPS/Text.
    EXPECT_EQ(find(EpubFixture::page("", "<img alt=\"none\"/><img src=\"../Images/a%20b.png\"/><img src=\"c.png\"/>")),
              "OEBPS/Images/a b.png");
    EXPECT_EQ(find(EpubFixture::page("", "<p><img src=\"./pic.jpg\"/></p>")), "OEBPS/Text/pic.jpg");
}

TEST_F(ImageFinderInXhtmlTest, ReadsTheXLinkHrefOfAnSvgImage)
{
    // The plain href comes first but is ignored; only the xlink one counts.
    EXPECT_EQ(find(EpubFixture::page("", "<svg xmlns=\"http://www.w3.org/2000/svg\">"
                                         "<image href=\"../Images/plain.jpg\"/>"
                                         "<image xlink:href=\"../Images/s.jpg\"/></svg>")),
              "OEBPS/Images/s.jpg");
}

TEST_F(ImageFinderInXhtmlTest, TakesTheBodyBackgroundOnlyFromAProperStyleSheetLink)
{
    const std::string css = ".cov { background-image: url(\"../Images/bg.jpg\"); }";
    const std::string body = "<img src=\"../Images/img.jpg\"/>";
    // The background wins only when a link with the relation stylesheet, the type text/css and a
    // body class with a background rule come together. The later calls each break one of these.
    EXPECT_EQ(find(EpubFixture::page("<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/s.css\"/>", body,
                                     " class=\"cov\""),
                   css),
              "OEBPS/Images/bg.jpg");
    // A link without a type, another relation, or a class with no background
    // leaves the img to win.
    EXPECT_EQ(find(EpubFixture::page("<link rel=\"stylesheet\" href=\"../Styles/s.css\"/>", body, " class=\"cov\""),
                   css),
              "OEBPS/Images/img.jpg");
    // The relation is compared as a whole, so a list that merely contains stylesheet does not
    // match.
    EXPECT_EQ(find(EpubFixture::page("<link rel=\"alternate stylesheet\" type=\"text/css\" href=\"../Styles/s.css\"/>",
                                     body, " class=\"cov\""),
                   css),
              "OEBPS/Images/img.jpg");
    EXPECT_EQ(find(EpubFixture::page("<link rel=\"stylesheet\" type=\"text/css\" href=\"../Styles/s.css\"/>", body,
                                     " class=\"other\""),
                   css),
              "OEBPS/Images/img.jpg");
}

TEST_F(ImageFinderInXhtmlTest, RefusesReferencesThatLeaveTheBook)
{
    // The escape %3A decodes to ':', the fixture's delimiter, so the check has to follow the
    // decoding. A refused reference does not end the search: the third img is still taken.
    EXPECT_EQ(find(EpubFixture::page("", "<img src=\"/etc/passwd\"/><img src=\"a%3Ab.png\"/><img src=\"ok.png\"/>")),
              "OEBPS/Text/ok.png");
}

TEST_F(ImageFinderInXhtmlTest, APageWithoutImagesOrABrokenPageGivesNothing)
{
    EXPECT_EQ(find(EpubFixture::page("", "<p>Text only</p>")), "");
    EXPECT_EQ(find("<html><body><p>cut off"), "");
    // What was found before the break stays.
    EXPECT_EQ(find("<html><body><img src=\"a.png\"/><p>cut off"), "OEBPS/Text/a.png");
}

} // namespace
