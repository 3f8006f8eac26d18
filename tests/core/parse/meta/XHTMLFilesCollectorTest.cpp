/*
 * Checks that the hrefs of a package's spine are gathered in reading order into a vector the
 * caller supplies. The collector looks each itemref up among the manifest items read before it, so
 * the order of the two sections matters. Synthetic packages cover duplicate, empty and missing
 * entries, and a real book checks the result at full size.
 */
#include "tests/support/Corpus.h"
#include "core/parse/meta/XHTMLFilesCollector.h"

#include "core/foundation/io/FileService.h"
#include "tests/core/parse/meta/EpubFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> collect(EpubFixture& fixture, const std::string& opf)
{
    const std::string book = fixture.book("b.epub", opf);
    std::vector<std::string> files;
    // The collector is a temporary that fills the caller's vector, so the list outlives it.
    XHTMLFilesCollector(files).readDocument(FileService(fixture.package(book)));
    return files;
}

TEST(XHTMLFilesCollectorTest, ListsTheSpineInOrder)
{
    EpubFixture fixture;
    // Upper-case ITEM and mixed-case Itemref count like the lower-case tags. An id referenced
    // twice is listed twice: c1 appears both second and last in the result.
    const std::vector<std::string> files = collect(
        fixture, EpubFixture::opf("", "<item id=\"c1\" href=\"Text/c1.xhtml\"/>"
                                      "<ITEM id=\"c2\" href=\"Text/c%202.xhtml\"/>"
                                      "<item id=\"c3\" href=\"Text/old.xhtml\"/><item id=\"c3\" href=\"Text/c3.xhtml\"/>"
                                      "<item id=\"empty\" href=\"\"/><item href=\"Text/noid.xhtml\"/>"
                                      "<opf:item id=\"p\" href=\"Text/prefixed.xhtml\"/>",
                                  "<spine toc=\"ncx\"><itemref idref=\"c2\"/><itemref idref=\"missing\"/>"
                                  "<itemref idref=\"c1\"/><Itemref idref=\"c3\"/><itemref idref=\"empty\"/>"
                                  "<itemref idref=\"p\"/><itemref/><itemref idref=\"c1\"/></spine>"
                                  "<spine><itemref idref=\"c2\"/></spine>"));
    // Hrefs as written; a missing or empty entry, a prefixed item and
    // anything after the spine are left out; a later item of the same id wins.
    EXPECT_EQ(files, (std::vector<std::string>{"Text/c%202.xhtml", "Text/c1.xhtml", "Text/c3.xhtml", "Text/c1.xhtml"}));
}

TEST(XHTMLFilesCollectorTest, NeedsTheManifestBeforeTheSpine)
{
    EpubFixture fixture;
    // When the spine is read, no item is known yet, so c1 resolves to nothing, and the manifest
    // that follows does not fill it in afterwards.
    EXPECT_TRUE(collect(fixture, "<package><spine><itemref idref=\"c1\"/></spine>"
                                 "<manifest><item id=\"c1\" href=\"c1.xhtml\"/></manifest></package>")
                    .empty());
}

TEST(XHTMLFilesCollectorTest, ListsTheRealBooksSpine)
{
    const std::string path = Corpus::book("live-manual-en.epub");
    if (path.empty()) {
        GTEST_SKIP() << "live-manual-en.epub is not available";
    }
    EpubFixture fixture;
    std::vector<std::string> files;
    XHTMLFilesCollector(files).readDocument(FileService(fixture.package(path)));
    // Entries count per itemref, and an href keeps its fragment, as "#o8" below shows, so one file
    // may be listed under several fragments.
    ASSERT_EQ(files.size(), 190u);
    EXPECT_EQ(files.front(), "index.xhtml");
    EXPECT_EQ(files[5], "about-manual.xhtml#o8");
}

} // namespace
