/*
 * Checks the stream that joins the body text of a book's spine files into one readable text. The
 * shared fixture builds a book with two real chapters and one listed file that is absent from the
 * archive. Tests read it whole through open and read, or step through the files with nextStream
 * and resetToStart.
 */
#include "core/parse/meta/OEBTextStream.h"

#include "core/foundation/io/FileService.h"
#include "tests/core/parse/meta/EpubFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

std::string readAll(InputStream& stream)
{
    std::string text;
    // Seven bytes are fewer than the text holds, so each full read takes several calls and crosses
    // from one chapter into the next.
    char buffer[7];
    for (std::size_t count; (count = stream.read(buffer, sizeof buffer)) > 0;) {
        text.append(buffer, count);
    }
    return text;
}

class OEBTextStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The first href is percent-encoded while the archive entry has a plain space, so the
        // chapter is found only if the href is decoded.
        book = fixture.book(
            "b.epub",
            EpubFixture::opf("", "<item id=\"c1\" href=\"Text/c%201.xhtml\"/><item id=\"c2\" href=\"c2.xhtml\"/>"
                                 "<item id=\"gone\" href=\"Text/gone.xhtml\"/>",
                             "<spine><itemref idref=\"c1\"/><itemref idref=\"gone\"/><itemref idref=\"c2\"/></spine>"),
            {{"OEBPS/Text/c 1.xhtml", EpubFixture::page("<title>Not body text</title>", "<p>First</p>")},
             {"OEBPS/c2.xhtml", EpubFixture::page("", "<p>Second &amp; last</p>")}});
    }

    EpubFixture fixture;
    std::string book;
};

TEST_F(OEBTextStreamTest, ReadsTheBodyTextOfTheSpineInOrder)
{
    OEBTextStream stream{FileService(fixture.package(book))};
    ASSERT_TRUE(stream.open());
    // Each file's text runs from its body tag to the end (here the line feed
    // before </html>), then the stream adds one; the missing file is passed over.
    EXPECT_EQ(readAll(stream), "First\n\nSecond & last\n\n");
    stream.close();

    ASSERT_TRUE(stream.open());
    EXPECT_EQ(readAll(stream), "First\n\nSecond & last\n\n");
    stream.close();
}

TEST_F(OEBTextStreamTest, NextStreamEndsUntilResetToStart)
{
    OEBTextStream stream{FileService(fixture.package(book))};
    // All three itemrefs give a stream, even the one whose file is missing; that file is only
    // passed over when the whole text is read.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(stream.nextStream(), nullptr) << i;
    }
    EXPECT_EQ(stream.nextStream(), nullptr);
    EXPECT_EQ(stream.nextStream(), nullptr);

    stream.resetToStart();
    const std::shared_ptr<InputStream> first = stream.nextStream();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->open());
    EXPECT_EQ(readAll(*first), "First\n");
    first->close();
}

TEST_F(OEBTextStreamTest, APackageWithoutSpineGivesNoText)
{
    const std::string empty = fixture.book("e.epub", EpubFixture::opf(""));
    OEBTextStream stream{FileService(fixture.package(empty))};
    EXPECT_EQ(stream.nextStream(), nullptr);
    // The result of open is left unchecked; what counts is that reading gives nothing.
    stream.open();
    EXPECT_EQ(readAll(stream), "");
}

} // namespace
