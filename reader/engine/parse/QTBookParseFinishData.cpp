/*
 * Answers the engine's questions about a parsed book by passing each one to the core's
 * BookParserFinishedData, created over the book in the constructor. No answer is cached here, so a
 * query repeated while the parse is still filling the model can give a fuller result. Little is
 * adapted on the way: the page steps compare the core's result with zero to give a bool, and the
 * catalog lookup by page goes to a core method of another name.
 */
#include "reader/engine/parse/QTBookParseFinishData.h"

#include "core/parse/host/BookParserFinishedData.h"

QTBookParseFinishData::QTBookParseFinishData(Book* book) : data(std::make_unique<BookParserFinishedData>(book))
{
}

// Placed here because the unique_ptr can destroy BookParserFinishedData only where that type is
// complete.
QTBookParseFinishData::~QTBookParseFinishData() = default;

void QTBookParseFinishData::getPositionByPageIndex(PageIndexHandle* handle, Position* position)
{
    data->getPositionByPageIndex(handle, position);
}

// The core works on the caller's own handle, so a successful step is seen there; copy the handle
// first if the old page is still needed.
bool QTBookParseFinishData::getNextPage(PageIndexHandle* handle) { return data->getNextPage(handle) != 0; }

bool QTBookParseFinishData::getPreviousPage(PageIndexHandle* handle) { return data->getPreviousPage(handle) != 0; }

bool QTBookParseFinishData::isPageWhole(PageIndexHandle* handle) { return data->isPageWhole(handle); }

std::string QTBookParseFinishData::getDataFileNameByIndex(int block) { return data->getDataFileNameByIndex(block); }

int QTBookParseFinishData::getPageIndex(PageIndexHandle* handle) { return data->getPageIndex(handle); }

int QTBookParseFinishData::getTotalPageCount() { return data->getTotalPageCount(); }

// Ownership of the returned handle passes to the caller, so a null check is needed before use only
// if the core gave none.
std::unique_ptr<PageIndexHandle> QTBookParseFinishData::getPageIndexByPosition(qint64 position)
{
    return data->getPageIndexByPosition(position);
}

std::unique_ptr<PageIndexHandle> QTBookParseFinishData::getPageIndexByHtmlFileName(std::string address)
{
    return data->getPageIndexByHtmlFileName(address);
}

int QTBookParseFinishData::getBlockCount() { return data->getBlockCount(); }

int QTBookParseFinishData::getParagraphCountInBlock(int block) { return data->getParagraphCountInBlock(block); }

qint64 QTBookParseFinishData::getBlockAddress(int block) { return data->getBlockAddress(block); }

qint64 QTBookParseFinishData::getBlockDataSize(int block) { return data->getBlockDataSize(block); }
qint64 QTBookParseFinishData::getBlockDataWritten(int block) { return data->getBlockDataWritten(block); }

qint64 QTBookParseFinishData::getParagraphAddress(int block, int paragraph)
{
    return data->getParagraphAddress(block, paragraph);
}

std::unique_ptr<PageIndexHandle> QTBookParseFinishData::getPageIndexByHyperlinkId(int block, int linkId)
{
    return data->getPageIndexByHyperlinkId(block, linkId);
}

std::string QTBookParseFinishData::getHttpAddressByHyperlinkId(int block, int linkId)
{
    return data->getHttpAddressByHyperlinkId(block, linkId);
}

std::string QTBookParseFinishData::getBlockIndexImagePath(int block, int image)
{
    return data->getBlockIndexImagePath(block, image);
}

std::unique_ptr<ReaderImageSizeHY> QTBookParseFinishData::getImageThumbnailSize(int block, int image)
{
    return data->getImageThumbnailSize(block, image);
}

bool QTBookParseFinishData::hasSizedImages(int block) { return data->hasSizedImages(block); }

std::unique_ptr<TextStyle> QTBookParseFinishData::getPageStyleByPageIndex(PageIndexHandle* handle)
{
    return data->getPageStyleByPageIndex(handle);
}

// Unlike the queries that return a unique_ptr, this passes on a bare pointer just as the core gave
// it; nothing here frees it.
Catalog* QTBookParseFinishData::getCatalog() { return data->getCatalog(); }

// The core calls this query getBookCatalog.
Catalog* QTBookParseFinishData::getCatalogByPageIndexHandle(PageIndexHandle* handle)
{
    return data->getBookCatalog(handle);
}
