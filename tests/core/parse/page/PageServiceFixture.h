/*
 * Sets up a paginator with small round measurements, feeds it paragraphs and turns the recorded
 * page starts into short strings that tests can compare. The static line-breaking lists and
 * tracing settings are put back after each test. A test adjusts the configuration, creates the
 * paginator, starts a block and then sends paragraph events, in that order.
 */
#pragma once

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "core/parse/page/PageService.h"
#include "tests/support/FakeLocalService.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// A paginator over the fake host (ASCII fontSize / 2 wide, other measured
// characters fontSize) with font 20, line space 20 and word space 3, the
// host's line-breaking lists installed, and page maps kept per block.
class PageServiceFixture : public ::testing::Test {
protected:
    static constexpr TextType Paragraph = 51;

    PageServiceFixture()
        : savedHead(BookModel::notRowHeadCharVector), savedTail(BookModel::notRowTailCharVector)
    {
        // A Chinese character takes 20 + 3 = 23 pixels, so 230 holds ten to a row. A row takes 20
        // + 20 = 40, so 800 holds twenty rows.
        config.width = 400;
        config.height = 930;
        config.readWidth = 230;
        config.readHeight = 800;
        config.fontSize = 20;
        config.lineSpace = 20;
        config.wordSpace = 3;
        config.scale = 1.0f;
        BookModel::notRowHeadCharVector = {"。", ".", ",", "，", ")", ";", "；", ".", "、", "、", "）", ")",
                                           "”", "\"", "》", ";", "；", ":", "：", "?", "？", "!", "！"};
        BookModel::notRowTailCharVector = {"“", "\"", "（", "(", "《", "》"};
    }

    ~PageServiceFixture() override
    {
        // These are static members shared by every test in the process, so a value left behind
        // would change how later tests break rows or log.
        BookModel::notRowHeadCharVector = savedHead;
        BookModel::notRowTailCharVector = savedTail;
        PageService::debugBlockIndex = -1;
        PageService::startParagraphIndex = -1;
        PageService::endParagraphIndex = -1;
        PageService::isShowWordInfo = false;
    }

    // A new paginator for the current configuration and lists.
    PageService& make(PlatformType platform = Mac)
    {
        service = std::make_unique<PageService>(&config, &host, platform, false);
        return *service;
    }

    void startBlock(int block) { startBlock(*service, block); }
    // The paginator keeps writing through this pointer. Nodes of a std::map stay in place when
    // other blocks are added, but clearing pageMaps destroys them, so a block must be started
    // again before more events are sent.
    void startBlock(PageService& pages, int block) { pages.startBlock(block, &pageMaps[block], tableLock); }

    // A paragraph's start as the parser gives it: kind, run start, paragraph style.
    void paragraph(int index, const TextStyle* style = nullptr, TextType kind = Paragraph)
    {
        service->startParagraph(index, kind);
        service->startTextType(kind);
        service->addParagraphStyle(style);
    }

    // "page:(block,paragraph,element)" for every page of the block, then "n=count".
    std::string pages(int block)
    {
        std::string text;
        // Reading with operator[] adds an empty map for a block that was never started, which
        // gives an empty string.
        for (const auto& [page, start] : pageMaps[block]) {
            if (!text.empty()) {
                text += ' ';
            }
            if (page == PageService::BlockTotalPageCount) {
                // The count entry is a Position whose block index holds the number of pages.
                text += "n=" + std::to_string(start.getBlockIndex());
            } else {
                text += std::to_string(page) + ":(" + std::to_string(start.getBlockIndex()) + "," +
                        std::to_string(start.getParagraphIndex()) + "," + std::to_string(start.getElementIndex()) +
                        ")";
            }
        }
        return text;
    }

    static std::unique_ptr<TextStyle> style(std::initializer_list<std::pair<TextStyle::Style, TextStyle::Unit>> lengths)
    {
        auto made = std::make_unique<TextStyle>();
        for (const auto& [key, unit] : lengths) {
            made->unitStyles[key] = unit;
        }
        return made;
    }

    static TextStyle::Unit px(double value) { return TextStyle::Unit(value, TextStyle::PIXEL); }
    static TextStyle::Unit em(double value) { return TextStyle::Unit(value, TextStyle::EM_100); }

    ReadAreaConfig config;
    FakeLocalService host;
    std::map<int, BookModel::PageMap> pageMaps;
    std::mutex tableLock;
    // Declared after config and host, which it is given pointers to, so it is destroyed before
    // them.
    std::unique_ptr<PageService> service;

private:
    std::vector<std::string> savedHead;
    std::vector<std::string> savedTail;
};
