/*
 * Lets engine code that knows only the abstract ParseFinishData read the core's parse results.
 * Each override passes its call to the single BookParserFinishedData held here, and no other state
 * is kept. A miss therefore keeps the interface's meaning of "not yet known" and may become an
 * answer on a later call.
 */
#pragma once

#include "reader/engine/parse/ParseFinishData.h"

#include <memory>

// A forward declaration is enough for the unique_ptr member and keeps the core's header out of the
// files that include this one.
class BookParserFinishedData;
struct Book;

// The engine's view of the core's parse results for one book: every query is
// the core's own, unchanged.
class QTBookParseFinishData : public ParseFinishData {
public:
    // The book is not owned and must outlive this object.
    explicit QTBookParseFinishData(Book* book);
    // Must stay defined in the .cpp, where the core type is complete.
    ~QTBookParseFinishData() override;

    void getPositionByPageIndex(PageIndexHandle* handle, Position* position) override;
    bool getNextPage(PageIndexHandle* handle) override;
    bool getPreviousPage(PageIndexHandle* handle) override;
    bool isPageWhole(PageIndexHandle* handle) override;
    std::string getDataFileNameByIndex(int block) override;
    int getPageIndex(PageIndexHandle* handle) override;
    int getTotalPageCount() override;
    std::unique_ptr<PageIndexHandle> getPageIndexByPosition(qint64 position) override;
    std::unique_ptr<PageIndexHandle> getPageIndexByHtmlFileName(std::string address) override;
    int getBlockCount() override;
    int getParagraphCountInBlock(int block) override;
    qint64 getBlockAddress(int block) override;
    qint64 getBlockDataSize(int block) override;
    qint64 getBlockDataWritten(int block) override;
    qint64 getParagraphAddress(int block, int paragraph) override;
    std::unique_ptr<PageIndexHandle> getPageIndexByHyperlinkId(int block, int linkId) override;
    std::string getHttpAddressByHyperlinkId(int block, int linkId) override;
    std::string getBlockIndexImagePath(int block, int image) override;
    std::unique_ptr<ReaderImageSizeHY> getImageThumbnailSize(int block, int image) override;
    bool hasSizedImages(int block) override;
    std::unique_ptr<TextStyle> getPageStyleByPageIndex(PageIndexHandle* handle) override;
    Catalog* getCatalog() override;
    Catalog* getCatalogByPageIndexHandle(PageIndexHandle* handle) override;

private:
    // Set once in the constructor and never replaced, so the overrides use it without a null
    // check.
    std::unique_ptr<BookParserFinishedData> data;
};
