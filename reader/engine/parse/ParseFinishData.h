#pragma once

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/PageIndexHandle.h"
#include "core/foundation/model/ReaderImageSizeHY.h"

#include <QtGlobal>

#include <memory>
#include <string>

class Position;
struct Catalog;

// What the engine reads of a parse's results. The parse may still be filling
// the book model: a miss (false, null, (-1, -1), 0) means "not yet known" and
// is never waited for.
class ParseFinishData {
public:
    virtual ~ParseFinishData() = default;

    // Leaves position unchanged when the page is not in the tables.
    virtual void getPositionByPageIndex(PageIndexHandle* handle, Position* position) = 0;
    // Both move the handle across block ends; false (handle unchanged) at the
    // last / first known page.
    virtual bool getNextPage(PageIndexHandle* handle) = 0;
    virtual bool getPreviousPage(PageIndexHandle* handle) = 0;
    // Whether the page can be shown: its end is known (the page after it has
    // begun, or its block is paginated to its end) and its data can be read.
    virtual bool isPageWhole(PageIndexHandle* handle) = 0;
    // Empty when the block has no data file.
    virtual std::string getDataFileNameByIndex(int block) = 0;
    // The page's number in the whole book; 0 when not in the tables.
    virtual int getPageIndex(PageIndexHandle* handle) = 0;
    // 0 until the parse has numbered the pages.
    virtual int getTotalPageCount() = 0;
    // The page holding the position, or (-1, -1).
    virtual std::unique_ptr<PageIndexHandle> getPageIndexByPosition(qint64 position) = 0;
    // Answers below are copies: a re-layout rewrites the model's own records
    // while the window reads them. Null when none.
    virtual std::unique_ptr<PageIndexHandle> getPageIndexByHtmlFileName(std::string address) = 0;
    virtual int getBlockCount() = 0;
    virtual int getParagraphCountInBlock(int block) = 0;
    virtual qint64 getBlockAddress(int block) = 0;
    virtual qint64 getBlockDataSize(int block) = 0;
    // Bytes of a block the parse is still writing already in its data file
    // (the block's first pages read from them); 0 when none or once its
    // size is known.
    virtual qint64 getBlockDataWritten(int block) = 0;
    // -1 when none.
    virtual qint64 getParagraphAddress(int block, int paragraph) = 0;
    // Null when the link leads nowhere in the book.
    virtual std::unique_ptr<PageIndexHandle> getPageIndexByHyperlinkId(int block, int linkId) = 0;
    virtual std::string getHttpAddressByHyperlinkId(int block, int linkId) = 0;
    virtual std::string getBlockIndexImagePath(int block, int image) = 0;
    // Null when none.
    virtual std::unique_ptr<ReaderImageSizeHY> getImageThumbnailSize(int block, int image) = 0;
    // Whether any image of the block has a displayed size: only those are
    // elements of its paragraphs.
    virtual bool hasSizedImages(int block) = 0;
    virtual std::unique_ptr<TextStyle> getPageStyleByPageIndex(PageIndexHandle* handle) = 0;
    virtual Catalog* getCatalog() = 0;
    virtual Catalog* getCatalogByPageIndexHandle(PageIndexHandle* handle) = 0;
};
