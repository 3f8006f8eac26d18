#pragma once

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/PageIndexHandle.h"
#include "core/foundation/model/ReaderImageSizeHY.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class BookModel;
class Position;
struct Book;
struct Catalog;

// Read-only answers about what a parse left in the book's model. Each query
// looks the model up at the time of the call, so answers follow a parse that
// is still filling it; a book without a registered model (never parsed, or
// cleared) gets the answers of an empty model, and no model is created.
// Reads of the page, address, image and page-style tables hold the model's
// table lock. What a parse writes again on every re-layout (page handles,
// image sizes, page styles) is answered as a copy the caller owns, never as a
// pointer into the model; the catalog, built once per open, is the model's own.
class BookParserFinishedData {
public:
    explicit BookParserFinishedData(Book* book);

    int getTotalPageCount();
    // Number of blocks in the block-address table.
    int getBlockCount();
    // From the page-count entry, else the number of pages recorded; 0 without a page map.
    int getPageIndexCountInBlock(int block);
    // Page number in the whole book (from 1); 0 when absent.
    int getPageIndex(PageIndexHandle* handle);
    // Sets out to the page of the number, or (-1, -1).
    void getPageIndexHandleByPageIndex(int number, PageIndexHandle* out);
    // Copies the page's start into out when the page is recorded.
    void getPositionByPageIndex(PageIndexHandle* handle, Position* out);
    // Move the handle one page on / back and return 1; 0 (handle unchanged) at
    // the ends and where a block is not paginated yet.
    int getNextPage(PageIndexHandle* handle);
    int getPreviousPage(PageIndexHandle* handle);
    // Whether the page is recorded, its end known (the next page of its
    // block has begun, or the block is paginated to its end) and its data
    // readable. The last page of a block still paginated may yet grow, and
    // a block's data is written as the block ends (page by page for the
    // reader's block).
    bool isPageWhole(PageIndexHandle* handle);
    // A new handle of the page holding the position, or (-1, -1).
    std::unique_ptr<PageIndexHandle> getPageIndexByPosition(long long number);
    // The page recorded for a content-file name or "name#id"; null when none.
    std::unique_ptr<PageIndexHandle> getPageIndexByHtmlFileName(const std::string& address);
    std::string getHttpAddressByHyperlinkId(int block, int link);
    // The page of the link's target; null for links without a recorded page.
    std::unique_ptr<PageIndexHandle> getPageIndexByHyperlinkId(int block, int link);
    std::string getDataFileNameByIndex(int block);
    long long getBlockAddress(int block);
    long long getBlockDataSize(int block);
    // Bytes of the block already in its data file while the parse is still
    // encoding it (its first pages can be read from them); 0 when none or
    // once its length is recorded.
    long long getBlockDataWritten(int block);
    int getParagraphCountInBlock(int block);
    // -1 when absent.
    long long getParagraphAddress(int block, long paragraph);
    std::string getBlockIndexImagePath(int block, int image);
    std::unique_ptr<ReaderImageSizeHY> getImageThumbnailSize(int block, int image);
    // Whether any image of the block has a displayed size.
    bool hasSizedImages(int block);
    // The block's page style: what the style sheets gave its body.
    std::unique_ptr<TextStyle> getPageStyleByPageIndex(PageIndexHandle* handle);
    // Entry i of the forward pass's image position list; -1 when out of range.
    long long getImagePositionByIndex(int i);
    // The model's own lists; null without a model.
    std::vector<long long>* getImageBlockIndexVector();
    Catalog* getCatalog();
    std::vector<Catalog*>* getCatalogList();
    std::vector<Catalog*>* getNoRepetitionCatalogList();
    // The table-of-contents entry whose page range holds the page, or null.
    Catalog* getBookCatalog(PageIndexHandle* handle);
    // The whole archive entry, as BookZipFileService::getData on the book's file.
    std::unique_ptr<char[]> getData(std::size_t* size, const std::string& archive, const std::string& entry);

private:
    // reader's answer on the book's model under its table lock; absent without a model.
    template <typename Result, typename Read>
    Result read(Result absent, Read reader) const;

    Book* book;
};
