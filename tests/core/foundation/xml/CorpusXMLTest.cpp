#include "core/foundation/io/FileService.h"
#include "core/foundation/xml/XMLTextReader.h"
#include "tests/core/foundation/xml/BookDocuments.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/Corpus.h"

#include <gtest/gtest.h>


namespace {

// Every XML document of real books reads through to its end without a log
// line, except the one page whose author line holds a bare "<address@host>",
// which stops there with the text before it kept and the place logged.
TEST(CorpusXML, EveryDocumentOfTheSampleBooksIsReadWhole)
{
    for (const char* name : {"live-manual-en.epub", "live-manual-de.epub"}) {
        const std::string path = Corpus::book(name);
        if (path.empty()) {
            GTEST_SKIP() << name << " is not available";
        }
        int documents = 0;
        for (const BookDocument& document : bookDocuments(path)) {
            const std::string& entry = document.entry;
            const FileService file(document.path);
            ScopedCapturingLogger capture;
            std::string text;
            XMLTextReader reader(text, "");
            EXPECT_TRUE(reader.readDocument(file)) << entry;
            if (entry == "OEBPS/metadata.xhtml") {
                EXPECT_FALSE(reader.isWellFormed());
                EXPECT_NE(text.find(": Live Systems Proje"), std::string::npos);  // the author line, both languages
                ASSERT_EQ(capture.log().lines().size(), 1u);
                EXPECT_NE(capture.log().lines()[0].find("invalid token) at line 17 column"), std::string::npos);
            } else {
                EXPECT_TRUE(reader.isWellFormed()) << entry;
                EXPECT_EQ(capture.log().lines(), std::vector<std::string>()) << entry;
            }
            ++documents;
        }
        EXPECT_GT(documents, 40) << name;
    }
}

} // namespace
