/*
 * Stands in for the result of parsing a book, backed by tables that a real TextModel fills. A test
 * calls model(), writes blocks and flushes; the getters then answer from the same tables and the
 * one data file. Image paths and sizes are put in directly by the test. Page questions get fixed
 * answers, apart from the total count, which the test can set.
 */
#pragma once

#include "core/foundation/block/TextModel.h"
#include "core/foundation/model/ReaderImageSizeHY.h"
#include "reader/engine/parse/ParseFinishData.h"

#include <climits>
#include <map>
#include <string>

// Parse results of blocks written by the core's own encoder into one data
// file; tests write blocks through model() and may then damage the tables.
class FakeParseFinishData : public ParseFinishData {
public:
    explicit FakeParseFinishData(std::string dataFile, int blocks = 1) : dataFile(std::move(dataFile))
    {
        // Blocks are entered before anything is written, so getBlockCount() reports them from the
        // start; -1 is the address and length they begin with.
        for (int block = 0; block < blocks; ++block) {
            addresses[block] = -1;
            lengths[block] = -1;
            paragraphs[block];
        }
    }

    std::unique_ptr<TextModel> model()
    {
        // The model gets pointers to this object's own tables, so the fake must outlive it and
        // stay where it is in memory.
        return std::make_unique<TextModel>(&addresses, &lengths, &paragraphs, dataFile, nullptr, &written);
    }

    void getPositionByPageIndex(PageIndexHandle*, Position*) override {}
    bool getNextPage(PageIndexHandle*) override { return false; }
    bool getPreviousPage(PageIndexHandle*) override { return false; }
    // Pages are known only as far as their blocks are paginated to their ends.
    bool isPageWhole(PageIndexHandle*) override { return true; }
    std::string getDataFileNameByIndex(int block) override { return addresses.count(block) ? dataFile : ""; }
    int getPageIndex(PageIndexHandle*) override { return 0; }
    int getTotalPageCount() override { return totalPages; }
    std::unique_ptr<PageIndexHandle> getPageIndexByPosition(qint64) override { return std::make_unique<PageIndexHandle>(); }
    std::unique_ptr<PageIndexHandle> getPageIndexByHtmlFileName(std::string) override { return nullptr; }
    int getBlockCount() override { return static_cast<int>(addresses.size()); }
    int getParagraphCountInBlock(int block) override { return static_cast<int>(paragraphs[block].size()); }
    qint64 getBlockAddress(int block) override { return addresses[block]; }
    qint64 getBlockDataSize(int block) override { return lengths[block]; }
    qint64 getBlockDataWritten(int block) override { return written[block]; }
    qint64 getParagraphAddress(int block, int paragraph) override
    {
        // find() gives a pointer into the table, null for a paragraph it does not hold; that
        // becomes -1.
        const long long* found = paragraphs[block].find(paragraph);
        return found == nullptr ? -1 : *found;
    }
    std::unique_ptr<PageIndexHandle> getPageIndexByHyperlinkId(int, int) override { return nullptr; }
    std::string getHttpAddressByHyperlinkId(int, int) override { return ""; }
    // Asking for an image with no path returns "" and leaves an empty entry in the map.
    std::string getBlockIndexImagePath(int block, int image) override { return imagePaths[{block, image}]; }
    std::unique_ptr<ReaderImageSizeHY> getImageThumbnailSize(int block, int image) override
    {
        const auto found = imageSizes.find({block, image});
        // The caller gets its own copy, so changing it does not touch the table.
        return found == imageSizes.end() ? nullptr : std::make_unique<ReaderImageSizeHY>(found->second);
    }
    bool hasSizedImages(int block) override
    {
        // Keys sort by block, then image, so {block, INT_MIN} comes before every image of the
        // block. With sizes for {1, 5} and {3, 0}, asking for block 2 lands on {3, 0}, and the
        // comparison of the block turns that into false.
        const auto first = imageSizes.lower_bound({block, INT_MIN});
        return first != imageSizes.end() && first->first.first == block;
    }
    std::unique_ptr<TextStyle> getPageStyleByPageIndex(PageIndexHandle*) override { return nullptr; }
    Catalog* getCatalog() override { return nullptr; }
    Catalog* getCatalogByPageIndexHandle(PageIndexHandle*) override { return nullptr; }

    std::string dataFile;
    // Set once the book is laid out and numbered.
    int totalPages = 0;
    TextModel::BlockTable addresses;
    TextModel::BlockTable lengths;
    TextModel::BlockTable written;
    TextModel::ParagraphTable paragraphs;
    // Both image maps are keyed by block, then image.
    std::map<std::pair<int, int>, std::string> imagePaths;
    std::map<std::pair<int, int>, ReaderImageSizeHY> imageSizes;
};
