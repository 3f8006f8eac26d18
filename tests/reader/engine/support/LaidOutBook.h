#pragma once

#include "core/foundation/model/Book.h"
#include "core/parse/entry/BookDataService.h"
#include "core/parse/host/ParseResult.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/layout/TextPageService.h"
#include "reader/engine/open/BookParserService.h"
#include "reader/engine/page/PageIndexService.h"
#include "reader/engine/paragraph/ParagraphBuilder.h"
#include "reader/engine/paragraph/TextParagraphServiceHandler.h"
#include "reader/engine/parse/QTBookParseFinishData.h"
#include "tests/reader/engine/support/FixedWidthReadService.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/SourceFiles.h"
#include "tests/support/TempDir.h"

#include <string>
#include <vector>

// A book file parsed by the core with the fixed-width test host and laid out
// by the engine with the same measuring, page by page as the reader turns
// them: the core decides where pages start, the engine fills them.
class LaidOutBook {
public:
    LaidOutBook(const std::string& path, int textSize, PageIndexService::PageNum mode = PageIndexService::SinglePage,
                QSize readerArea = QSize(1000, 800))
        : settings("laid-out-user", "1", nullptr), client(bookFor(path), cache.path())
    {
        settings.initRowBothEndsChar();
        // The core breaks rows by the same lists, as the reading service sets them.
        BookParserService::initRowHeadTailChar(settings.getHeadCharList(), settings.getTailCharList());
        settings.setReaderAreaSize(readerArea);
        settings.setPageNum(mode);
        settings.setTextSize(textSize);
        area = settings.getCurrentReadAreaConfig();
        client.area() = area;
        parser = std::make_unique<BookDataService>(&book, SourceFiles::xhtmlTemplate(), &client, false);
        result = parser->parse(Position::makeStaticNumber(0, 0, 0), true, Mac, &information);
        results = std::make_unique<QTBookParseFinishData>(&book);
        builder = std::make_unique<ParagraphBuilder>(results.get());
        handler = std::make_unique<TextParagraphServiceHandler>(builder.get(), results.get());
        facade = std::make_unique<FixedWidthReadService>(&settings, results.get());
        facade->setHandler(handler.get());
        service = std::make_unique<TextPageService>(facade.get(), false);
        if (result == ParseResult::Success) {
            PageIndexHandle handle(0, 0);
            do {
                pages.push_back(handle);
            } while (results->getNextPage(&handle));
        }
    }

    ~LaidOutBook()
    {
        if (parser) {
            parser->clear();
        }
    }

    LaidOutBook(const LaidOutBook&) = delete;
    LaidOutBook& operator=(const LaidOutBook&) = delete;

    bool parsed() const { return result == ParseResult::Success; }

    // Lays out the page that starts at pages[k] (in double mode the spread);
    // false when the engine built nothing.
    bool layOut(std::size_t k)
    {
        const PageIndexHandle none;
        const PageIndexHandle* right = k + 1 < pages.size() ? &pages[k + 1] : &none;
        const PageIndexHandle* rightEnd = k + 2 < pages.size() ? &pages[k + 2] : &none;
        facade->page.clear();
        // As the reading facade does: the cache may let paragraphs go now.
        handler->beginPreparation();
        facade->pageIndex.setPageIndexLeft(&pages[k]);
        facade->pageIndex.setPageIndexRight(right);
        facade->pageIndex.setPageIndexRightEnd(rightEnd);
        return settings.getPageNum() == PageIndexService::DoublePage ? service->prepareDoublePage(&facade->page)
                                                                      : service->prepareSinglePage(&facade->page);
    }
    const TextPage* left() const { return facade->page.leftPage.get(); }
    const TextPage* right() const { return facade->page.rightPage.get(); }

    // The text of every page, its lines joined by "\n", pages in order.
    std::vector<std::string> pageTexts()
    {
        std::vector<std::string> texts;
        for (std::size_t k = 0; k < pages.size(); ++k) {
            std::string text;
            if (layOut(k)) {
                for (const TextLine* line : left()->lines) {
                    text += line->getText() + "\n";
                }
            }
            texts.push_back(text);
        }
        return texts;
    }

    Book book;
    TempDir cache;
    ConfigCoreService settings;
    ReadAreaConfig area;
    FakeClientService client;
    std::unique_ptr<BookDataService> parser;
    int result = ParseResult::InitError;
    std::string information;
    std::unique_ptr<QTBookParseFinishData> results;
    std::unique_ptr<ParagraphBuilder> builder;
    std::unique_ptr<TextParagraphServiceHandler> handler;
    std::unique_ptr<FixedWidthReadService> facade;
    std::unique_ptr<TextPageService> service;
    std::vector<PageIndexHandle> pages;

private:
    const Book& bookFor(const std::string& path)
    {
        book.bookId = "laid-out";
        book.path = path;
        return book;
    }
};
