/*
 * Parses every XHTML or HTML chapter of one real book in a single pass and checks that the links
 * between chapters lead to recorded addresses. Style sheets are put into the model's cache first,
 * then the per-block tables are prepared, and only then does the pass start, with one block per
 * chapter. After parsing, the link targets of all blocks are compared with the address map that
 * the same pass filled. The test is skipped when the book is not available.
 */
#include "tests/core/parse/xhtml/XHTMLChapterFixture.h"

#include "tests/support/Corpus.h"

#include <chrono>
#include <string>
#include <vector>

namespace {

class XHTMLCorpusTest : public XHTMLChapterFixture {
};

bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every chapter of a real book reads completely, and the targets of its
// internal links name chapters the parse recorded.
TEST_F(XHTMLCorpusTest, EveryChapterOfARealBookParsesAndItsLinksMeetItsAnchors)
{
    const std::string path = Corpus::book("live-manual-en.epub");
    if (path.empty()) {
        GTEST_SKIP() << "corpus book missing";
    }
    // The fixture's helpers and its destructor work on book.path, so the archive opened here is
    // also the one whose cache entry is dropped at the end.
    book.path = path;
    std::vector<std::string> names;
    ZipEntryCache::getZipEntryCache(path)->collectFileNames(names);
    std::vector<std::string> chapters;
    for (const std::string& name : names) {
        if (endsWith(name, ".css")) {
            // Sheets are keyed by their full entry path. One that gives no result is passed over
            // without failing the test.
            auto styles = CSSService().parseFile(entryPath(name), (*model->getStyleFileCache())[entryPath(name)]);
            if (styles) {
                model->getStyleFileVectorForRelease()->push_back(std::move(*styles));
            }
        } else if (endsWith(name, ".xhtml") || endsWith(name, ".html")) {
            chapters.push_back(name);
        }
    }
    ASSERT_GT(chapters.size(), 10u);
    // The fixture's constructor has prepared the first 12 blocks, so only the chapters beyond
    // those still need tables.
    for (int block = Blocks; block < static_cast<int>(chapters.size()); ++block) {
        prepareBlock(block);
    }
    startPass();

    const auto start = std::chrono::steady_clock::now();
    for (int block = 0; block < static_cast<int>(chapters.size()); ++block) {
        // The names already include their folder, so the prefix is just the archive path and
        // delimiter, without the "OEBPS/" that parseEntry adds.
        ASSERT_TRUE(parseFile(chapters[block], path + fs.delimiter(), block)) << chapters[block];
        if (chapters[block] == "OEBPS/metadata.xhtml") {
            // This page of the book writes a mail address as a tag: it is read
            // again as HTML, so the rest of the page is kept, and reported.
            EXPECT_EQ("chapter read again as HTML after an XML error : OEBPS/metadata.xhtml", parser->getReadProblem());
            ASSERT_FALSE(paragraphTexts(block).empty());
            EXPECT_EQ("Document Metadata: ", paragraphTexts(block).at(1));
        } else {
            EXPECT_EQ("", parser->getReadProblem()) << chapters[block];
        }
    }
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    // The time is recorded in the test report and has no limit to meet.
    RecordProperty("parseMilliseconds", static_cast<int>(elapsed));

    int internal = 0;
    int met = 0;
    for (const auto& [block, blockLinks] : *model->getHyperlinkIdAddressMap()) {
        for (const auto& [id, target] : blockLinks) {
            // Web and mail targets have no chapter in the address map, so they are left out of
            // both counts.
            if (target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) {
                continue;
            }
            ++internal;
            // Without a '#', find gives npos and substr keeps the whole target. The check is
            // therefore on the chapter file, not on the anchor within it: "a.xhtml#s1" is looked
            // up as "a.xhtml".
            const std::string file = target.substr(0, target.find('#'));
            met += model->getAddressPageIndexMap()->count(file) != 0 ? 1 : 0;
        }
    }
    EXPECT_GT(internal, 0);
    EXPECT_EQ(internal, met);
    // It is enough that one of the first two blocks has a paragraph.
    EXPECT_FALSE(paragraphTexts(0).empty() && paragraphTexts(1).empty());
}

} // namespace
