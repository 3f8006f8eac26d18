#pragma once

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/io/FileService.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "core/parse/page/BookReader.h"
#include "core/parse/page/PageService.h"
#include "core/parse/style/CSSService.h"
#include "core/parse/xhtml/XHTMLParser.h"
#include "tests/support/BlockDataDecoder.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/FakeLocalService.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestFSManager.h"
#include "tests/support/ZipFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One parse pass over a prepared book model, as the pipeline runs it: a
// paginator over the fake host, a book reader writing block data into a temp
// folder and one XHTML parser. Chapters are plain files or entries of an EPUB
// written by the test; results are read back with BlockDataDecoder and from the
// model's tables.
class XHTMLChapterFixture : public ::testing::Test {
protected:
    static constexpr int Blocks = 12;

    XHTMLChapterFixture()
    {
        book.bookId = "xhtml-parser-test";
        book.path = dir.file("book.epub");
        config.width = 400;
        config.height = 930;
        config.readWidth = 300;
        config.readHeight = 800;
        config.fontSize = 20;
        config.lineSpace = 10;
        config.wordSpace = 0;
        config.scale = 1.0f;
        model = std::make_unique<BookModel>(&book);
        for (int block = 0; block < Blocks; ++block) {
            prepareBlock(block);
        }
        startPass();
    }

    ~XHTMLChapterFixture() override
    {
        parser.reset();
        reader.reset();
        pages.reset();
        ZipEntryCache::deleteZipEntryCache(book.path);
    }

    // The per-block tables the pipeline makes before a parse.
    void prepareBlock(int block) { model->prepareBlock(block); }

    // A fresh paginator, reader and parser, as at the start of a pass.
    void startPass(bool saveData = true)
    {
        parser.reset();
        reader.reset();
        dataFile = dir.file("a_book" + std::to_string(++passes) + ".cache");
        pages = std::make_unique<PageService>(&config, &host, Mac, false);
        reader = std::make_unique<BookReader>(dataFile, saveData, model.get(), model->getAddressPageIndexMap(),
                                              model->getImageBlockIndexVector(),
                                              model->getImageBlockIndexPositionVector(), &config, &host, pages.get(),
                                              false);
        parser = std::make_unique<XHTMLParser>(reader.get(), false);
    }

    static std::string chapter(const std::string& body, const std::string& head = std::string())
    {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
               "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>t</title>" +
               head + "</head>\n<body>" + body + "</body></html>";
    }

    // Parses a plain file holding xhtml as the block, as the pipeline does
    // for a converted TXT chapter (empty chapter prefix).
    bool parsePlain(const std::string& xhtml, int block = 0)
    {
        const std::string path = dir.write("chapter" + std::to_string(block) + ".xhtml", xhtml);
        return parseFile(path, "", block);
    }

    // The text of each paragraph of the block with its line breaks as line
    // feeds and its pictures as "[image]"; paragraphs with none of these left out.
    std::vector<std::string> paragraphLines(int block = 0) const
    {
        std::vector<std::string> lines;
        for (const std::string& event : events(block)) {
            if (event.rfind("paragraph ", 0) == 0) {
                lines.emplace_back();
            } else if (lines.empty()) {
                continue;
            } else if (event.rfind("text \"", 0) == 0) {
                lines.back() += event.substr(6, event.size() - 7);
            } else if (event == "begin 8") {
                lines.back() += "\n";
            } else if (event.rfind("image ", 0) == 0) {
                lines.back() += "[image]";
            }
        }
        lines.erase(std::remove(lines.begin(), lines.end(), std::string()), lines.end());
        return lines;
    }

    // Parses each case's chapter body in a pass of its own, a block each, and
    // checks the texts of its paragraphs (case fields: body, paragraphs),
    // with their line breaks and pictures (paragraphLines) when asked.
    template <typename Cases>
    void expectParagraphTexts(const Cases& cases, bool withBreaks = false)
    {
        int block = 0;
        for (const auto& test : cases) {
            SCOPED_TRACE(test.body);
            startPass();
            ASSERT_TRUE(parsePlain(chapter(test.body), block % Blocks));
            EXPECT_EQ(test.paragraphs, withBreaks ? paragraphLines(block % Blocks) : paragraphTexts(block % Blocks));
            ++block;
        }
    }

    // Writes the book archive with these entries (added to the EPUB skeleton).
    void writeBook(std::initializer_list<std::pair<std::string, std::string>> entries)
    {
        ZipFixture zip = ZipFixture::epub();
        for (const auto& [name, data] : entries) {
            zip.deflated(name, data);
        }
        zip.writeTo(book.path);
        ZipEntryCache::deleteZipEntryCache(book.path);
    }

    // Parses the archive entry "OEBPS/" + name as the block.
    bool parseEntry(const std::string& name, int block = 0)
    {
        return parseFile(name, book.path + fs.delimiter() + "OEBPS/", block);
    }

    bool parseFile(const std::string& name, const std::string& prefix, int block)
    {
        if (!reader->setBlockIndex(block)) {
            return false;
        }
        const bool parsed = parser->readFile(FileService(prefix + name), name, prefix);
        parser->clear();
        return reader->flush() && parsed;
    }

    std::vector<std::string> events(int block = 0) const
    {
        return BlockDataDecoder::decode(BlockDataDecoder::readBlock(dataFile, model->getBlockAddressTable()->at(block),
                                                                    model->getBlockDataLengthTable()->at(block)),
                                        model->getAddressTable()->at(block));
    }

    // The text of each paragraph of the block, its runs joined.
    std::vector<std::string> paragraphTexts(int block = 0) const
    {
        std::vector<std::string> texts;
        for (const std::string& event : events(block)) {
            if (event.rfind("paragraph ", 0) == 0) {
                texts.emplace_back();
            } else if (event.rfind("text \"", 0) == 0 && !texts.empty()) {
                texts.back() += event.substr(6, event.size() - 7);
            }
        }
        return texts;
    }

    // The events of paragraph n of the block, from its kind-begin on.
    std::vector<std::string> paragraph(int n, int block = 0) const
    {
        std::vector<std::string> result;
        bool inside = false;
        for (const std::string& event : events(block)) {
            if (event.rfind("paragraph ", 0) == 0) {
                inside = event == "paragraph " + std::to_string(n);
            } else if (inside) {
                result.push_back(event);
            }
        }
        return result;
    }

    // The first style entry of paragraph n (its paragraph style).
    std::string paragraphStyle(int n, int block = 0) const
    {
        for (const std::string& event : paragraph(n, block)) {
            if (event.rfind("style ", 0) == 0) {
                return event;
            }
        }
        return "none";
    }

    // Page of an address in the pass's map as "block:page", or "none".
    std::string addressPage(const std::string& address) const
    {
        const auto found = model->getAddressPageIndexMap()->find(address);
        if (found == model->getAddressPageIndexMap()->end()) {
            return "none";
        }
        return std::to_string(found->second->blockIndex) + ":" + std::to_string(found->second->pageIndex);
    }

    // Puts a parsed sheet into the model's style file cache under path, as the
    // package reader does.
    void cacheSheet(const std::string& path, const std::string& css)
    {
        auto styles = CSSService().parseString(css, std::string(), (*model->getStyleFileCache())[path]);
        ASSERT_TRUE(styles != nullptr);
        model->getStyleFileVectorForRelease()->push_back(std::move(*styles));
    }

    std::string entryPath(const std::string& entry) const { return fs.entryPath(book.path, entry); }

    // First in, last out: every object below logs into it.
    ScopedCapturingLogger log;
    TempDir dir;
    TestFSManager fs{':'};
    Book book;
    ReadAreaConfig config;
    FakeLocalService host;
    std::unique_ptr<BookModel> model;
    std::unique_ptr<PageService> pages;
    std::unique_ptr<BookReader> reader;
    std::unique_ptr<XHTMLParser> parser;
    std::string dataFile;
    int passes = 0;
};
