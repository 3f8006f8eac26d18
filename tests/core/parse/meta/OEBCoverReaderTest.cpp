/*
 * Checks how an EPUB's cover image is located from its package document. Hints are a cover meta
 * entry that names a manifest item, an item with the id cover or the property cover-image, and
 * guide references. A hint that points to a picture is the answer itself, while one that points to
 * a page is followed to the image in that page. The answer is the full archive path, or an empty
 * string when no hint leads to an image.
 */
#include "tests/support/Corpus.h"
#include "core/parse/meta/OEBCoverReader.h"

#include "core/foundation/io/FileService.h"
#include "tests/core/parse/meta/EpubFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

struct CoverCase {
    const char* name;
    std::string opf;
    // Files written beside the package. Pictures are not among them: the reader names a cover from
    // its reference alone, without the file having to exist. Cover pages must be present, since
    // they are opened and read.
    Entries entries;
    // Entry name of the expected cover; empty for none.
    const char* cover;
};

// Seen from OEBPS/Text the first image resolves to OEBPS/Images/c.png; the second is there to show
// that the first one wins.
const std::string CoverPage = EpubFixture::page("", "<p>Cover</p><img src=\"../Images/c.png\"/><img src=\"x.jpg\"/>");

// A target counts as a picture by its media type, as with images/cover and image/jpeg, or by its
// extension in either case, as with .JPG and no media type. References resolve against the
// package's folder after percent-decoding: "../Art/My%20Cover.jpeg" leaves OEBPS and becomes
// "Art/My Cover.jpeg".
std::vector<CoverCase> coverCases()
{
    // Some rows pin narrow rules. The properties value must be exactly cover-image, so
    // "cover-image nav" gives nothing. A guide reference of type cover without an href is passed
    // over and the next one is used. An item with the id cover that stands earlier wins over a
    // later cover-image item, even though its page has to be opened first. A cover page that is
    // missing or has no image gives an empty result.
    return {
        {"MetaCoverIdNamesTheItem",
         EpubFixture::opf("<meta name=\"cover\" content=\"img1\"/>",
                          "<item id=\"a\" href=\"Text/a.xhtml\" media-type=\"application/xhtml+xml\"/>"
                          "<item id=\"img1\" href=\"images/c.jpg\" media-type=\"image/jpeg\"/>"),
         {},
         "OEBPS/images/c.jpg"},
        {"PictureItemWithoutExtension",
         EpubFixture::opf("<meta name=\"cover\" content=\"img1\"/>",
                          "<item id=\"img1\" href=\"images/cover\" media-type=\"image/jpeg\"/>"),
         {},
         "OEBPS/images/cover"},
        {"CoverImageProperty",
         EpubFixture::opf("", "<item id=\"i\" href=\"Images/front.png\" properties=\"cover-image\"/>"),
         {},
         "OEBPS/Images/front.png"},
        {"CoverPageBeforeCoverImageItem",
         EpubFixture::opf("", "<item id=\"cover\" href=\"Text/cover.xhtml\"/>"
                              "<item id=\"ci\" href=\"Images/other.jpg\" properties=\"cover-image\"/>"),
         {{"OEBPS/Text/cover.xhtml", CoverPage}},
         "OEBPS/Images/c.png"},
        {"ExtraPropertyDoesNotCount",
         EpubFixture::opf("", "<item id=\"i\" href=\"Images/a.jpg\" properties=\"cover-image nav\"/>"),
         {},
         ""},
        {"GuideReferenceOnly",
         EpubFixture::opf("", "<item id=\"p\" href=\"Text/cover.xhtml\"/>",
                          "<guide><reference type=\"cover\"/><reference type=\"toc\" href=\"Text/toc.xhtml\"/>"
                          "<reference type=\"cover\" title=\"Cover\" href=\"Text/cover.xhtml\"/></guide>"),
         {{"OEBPS/Text/cover.xhtml", CoverPage}},
         "OEBPS/Images/c.png"},
        {"MsCoverImageReference",
         EpubFixture::opf("", "", "<guide><reference type=\"other.ms-coverimage-standard\" href=\"Images/c.gif\"/></guide>"),
         {},
         "OEBPS/Images/c.gif"},
        {"CapitalExtensionOfAChineseName",
         EpubFixture::opf("", "<item id=\"cover\" href=\"Images/封面.JPG\"/>"),
         {},
         "OEBPS/Images/封面.JPG"},
        {"BodyBackgroundWinsOverImg",
         EpubFixture::opf("", "<item id=\"cover\" href=\"Text/cover.xhtml\"/>"),
         {{"OEBPS/Text/cover.xhtml",
           EpubFixture::page("<link rel=\"StyleSheet\" type=\"TEXT/CSS\" href=\"../Styles/cover.css\"/>",
                             "<img src=\"../Images/img.jpg\"/>", " class=\"cov\"")},
          {"OEBPS/Styles/cover.css", ".other { color: red; }\n.cov { background-image: url(../Images/bg.jpg); }"}},
         "OEBPS/Images/bg.jpg"},
        {"PercentEscapesAndParentFolders",
         EpubFixture::opf("", "<item id=\"cover\" href=\"../Art/My%20Cover.jpeg\"/>"),
         {},
         "Art/My Cover.jpeg"},
        {"NoHint",
         EpubFixture::opf("<meta name=\"author\" content=\"x\"/>",
                          "<item id=\"c1\" href=\"Text/c1.xhtml\"/><item id=\"img\" href=\"Images/c.jpg\"/>",
                          "<guide><reference type=\"toc\" href=\"Text/c1.xhtml\"/></guide>"),
         {},
         ""},
        {"CoverPageWithoutImage",
         EpubFixture::opf("", "<item id=\"cover\" href=\"Text/cover.xhtml\"/>"),
         {{"OEBPS/Text/cover.xhtml", EpubFixture::page("", "<p>No picture</p>")}},
         ""},
        {"MissingCoverPage",
         EpubFixture::opf("", "<item id=\"cover\" href=\"Text/cover.xhtml\"/>"),
         {},
         ""},
    };
}

class OEBCoverReaderTest : public ::testing::TestWithParam<char> {
protected:
    EpubFixture fixture{GetParam()};
};

TEST_P(OEBCoverReaderTest, FindsTheCoverImage)
{
    int index = 0;
    for (const CoverCase& c : coverCases()) {
        const std::string book = fixture.book("b" + std::to_string(++index) + ".epub", c.opf, c.entries);
        // The empty case is kept apart because joining the book path with an empty entry name
        // would give the archive prefix and not an empty string.
        const std::string expected = *c.cover == '\0' ? std::string() : fixture.entry(book, c.cover);
        EXPECT_EQ(OEBCoverReader().readCover(FileService(fixture.package(book))), expected) << c.name;
    }
}

// The package is written out by hand because EpubFixture::opf puts the manifest before any further
// section, and this test needs the guide first.
TEST_P(OEBCoverReaderTest, TheFirstHintInDocumentOrderWins)
{
    // The guide comes first here, so it wins over the manifest's image.
    const std::string book = fixture.book(
        "b.epub", "<package xmlns=\"http://www.idpf.org/2007/opf\"><guide>"
                  "<reference type=\"cover\" href=\"Images/guide.jpg\"/></guide><manifest>"
                  "<item id=\"i\" href=\"Images/manifest.jpg\" properties=\"cover-image\"/></manifest></package>");
    EXPECT_EQ(OEBCoverReader().readCover(FileService(fixture.package(book))),
              fixture.entry(book, "OEBPS/Images/guide.jpg"));
}

TEST_P(OEBCoverReaderTest, AReaderForgetsThePreviousPackagesCoverId)
{
    const std::string first = fixture.book(
        "a.epub", EpubFixture::opf("<meta name=\"cover\" content=\"img1\"/>", "<item id=\"img1\" href=\"a.jpg\"/>"));
    const std::string second = fixture.book("b.epub", EpubFixture::opf("", "<item id=\"img1\" href=\"b.jpg\"/>"));
    // One reader handles both packages. The second also has an item img1 but no cover meta entry,
    // so a cover id left over from the first would wrongly give b.jpg.
    OEBCoverReader reader;
    EXPECT_EQ(reader.readCover(FileService(fixture.package(first))), fixture.entry(first, "OEBPS/a.jpg"));
    EXPECT_EQ(reader.readCover(FileService(fixture.package(second))), "");
}

TEST_P(OEBCoverReaderTest, AMissingPackageGivesNoCover)
{
    // The package does name a cover, so the empty result below comes from asking for an entry that
    // does not exist and not from a lack of hints.
    const std::string book = fixture.book("b.epub", EpubFixture::opf("", "<item id=\"cover\" href=\"c.jpg\"/>"));
    EXPECT_EQ(OEBCoverReader().readCover(FileService(fixture.entry(book, "OEBPS/none.opf"))), "");
    EXPECT_EQ(OEBCoverReader().readCover(FileService::NO_FILE), "");
}

TEST_P(OEBCoverReaderTest, RealBooksHaveNoCoverHint)
{
    for (const char* name : {"live-manual-en.epub", "live-manual-de.epub"}) {
        const std::string path = Corpus::book(name);
        if (path.empty()) {
            // GTEST_SKIP returns from the test, so one absent book also leaves the books after it
            // unchecked.
            GTEST_SKIP() << name << " is not available";
        }
        EXPECT_EQ(OEBCoverReader().readCover(FileService(fixture.package(path))), "") << name;
    }
}

// Without a name generator the two runs appear as /0 and /1 in the test names.
INSTANTIATE_TEST_SUITE_P(Delimiters, OEBCoverReaderTest, ::testing::Values(':', '?'));

} // namespace
