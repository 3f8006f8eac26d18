#include "core/parse/host/BookParserFinishedData.h"

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/host/BookZipFileService.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <optional>

namespace {

using PageMap = BookModel::PageMap;
using Lock = std::lock_guard<std::mutex>;

// The page-count entry (the pages from 0 on), or the number of pages
// recorded when there is none.
int pageCountInBlock(const PageMap& pages)
{
    const int count = BookModel::recordedPageCount(pages);
    return count >= 0 ? count : static_cast<int>(pages.size());
}

// The start of a page of the block's count (the page-count entry is never
// one; pages below 0 come before page 0), or null.
const Position* pageStart(const PageMap& pages, long long page)
{
    if (page < std::numeric_limits<int>::min() || page >= std::max(BookModel::recordedPageCount(pages), 0)) {
        return nullptr;
    }
    auto entry = pages.find(static_cast<int>(page));
    return entry == pages.end() ? nullptr : &entry->second;
}

// Where the block's whole pages end: a page is whole once its end is known
// (the next page has begun, or the block is done) and its data can be read.
// The caller holds the table lock.
long long wholePagesEnd(const BookModel& model, int block, const PageMap& pages)
{
    const int count = BookModel::recordedPageCount(pages);
    if (!model.isPaginating(block)) {
        return count;
    }
    return std::min<long long>(count - 1LL, model.readablePageEnd(block));
}

const PageMap* pageMapOf(BookModel& model, int block)
{
    const PerBlock<PageMap>& maps = *model.getBlockPageIndexMap();
    auto entry = maps.find(block);
    return entry == maps.end() ? nullptr : &entry->second;
}

template <typename Map, typename Key>
const typename Map::mapped_type* findIn(const Map& map, const Key& key)
{
    auto entry = map.find(key);
    return entry == map.end() ? nullptr : &entry->second;
}

// The inner entry of a block -> (key -> value) table, or null.
template <typename Table, typename Key>
const typename Table::mapped_type::mapped_type* findInBlock(const Table& table, int block, const Key& key)
{
    const typename Table::mapped_type* inner = findIn(table, block);
    return inner ? findIn(*inner, key) : nullptr;
}

// The page recorded for an address, or null; the caller holds the table lock.
// Until a re-layout has laid the whole book out and numbered its pages, an
// anchor of a block it has not paginated yet still names a page of the layout
// before; a first layout's anchors name its own pages (the chapter of the
// first page shown).
PageIndexHandle* addressPage(BookModel& model, const std::string& address)
{
    if (model.getTotalPageCount() == 0 && model.hasEarlierAnchors()) {
        return nullptr;
    }
    const BookModel::AddressMap& addresses = *model.getAddressPageIndexMap();
    auto entry = addresses.find(address);
    // A fragment no element of its file carries (an id lost when the book was
    // made, an empty one) leads to the file's start once the whole book is
    // laid out: before, its element may only not be reached yet.
    const std::size_t hash = address.find('#');
    if (entry == addresses.end() && hash != std::string::npos && model.getTotalPageCount() > 0) {
        entry = addresses.find(address.substr(0, hash));
    }
    return entry == addresses.end() ? nullptr : entry->second.get();
}

// A copy the caller owns of a model record, or null; taken under the table lock.
template <typename Value>
std::unique_ptr<Value> copyOf(const Value* found)
{
    return found ? std::make_unique<Value>(*found) : nullptr;
}

template <typename Value>
Value valueOr(const Value* found, Value absent)
{
    return found ? *found : absent;
}

// Orders pages through the book: a block's pages may lie below 0 (after a
// re-layout from inside it) and beyond any count.
long long pageKey(int block, int page)
{
    return static_cast<long long>(block) * (1LL << 32) + page;
}

} // namespace

BookParserFinishedData::BookParserFinishedData(Book* book) : book(book) {}

template <typename Result, typename Read>
Result BookParserFinishedData::read(Result absent, Read reader) const
{
    std::shared_ptr<BookModel> model = BookModel::findBookModel(book);
    if (!model) {
        return absent;
    }
    Lock lock(model->getTableLock());
    return reader(*model);
}

int BookParserFinishedData::getTotalPageCount()
{
    return read(0, [](BookModel& m) { return m.getTotalPageCount(); });
}

int BookParserFinishedData::getBlockCount()
{
    return read(0, [](BookModel& m) { return static_cast<int>(m.getBlockAddressTable()->size()); });
}

int BookParserFinishedData::getPageIndexCountInBlock(int block)
{
    return read(0, [block](BookModel& m) {
        const PageMap* pages = pageMapOf(m, block);
        return pages ? pageCountInBlock(*pages) - m.firstPageOf(block) : 0;
    });
}

int BookParserFinishedData::getPageIndex(PageIndexHandle* handle)
{
    if (!handle) {
        return 0;
    }
    return read(0, [handle](BookModel& m) {
        return valueOr(findInBlock(*m.getTotalPageIndexMap(), handle->blockIndex, handle->pageIndex), 0);
    });
}

void BookParserFinishedData::getPageIndexHandleByPageIndex(int number, PageIndexHandle* out)
{
    if (out) {
        *out = read(PageIndexHandle(), [number](BookModel& m) {
            return valueOr(findIn(*m.getPageIndexPositionMap(), number), PageIndexHandle());
        });
    }
}

void BookParserFinishedData::getPositionByPageIndex(PageIndexHandle* handle, Position* out)
{
    if (!handle || !out) {
        return;
    }
    const std::optional<Position> start = read(std::optional<Position>(), [handle](BookModel& m) {
        const PageMap* pages = pageMapOf(m, handle->blockIndex);
        const Position* recorded = pages ? pageStart(*pages, handle->pageIndex) : nullptr;
        return recorded ? std::optional<Position>(*recorded) : std::nullopt;
    });
    if (start) {
        out->setPosition(start->getBlockIndex(), start->getParagraphIndex(), start->getElementIndex());
    }
}

int BookParserFinishedData::getNextPage(PageIndexHandle* handle)
{
    if (!handle) {
        return 0;
    }
    return read(0, [handle](BookModel& m) {
        const int blockCount = static_cast<int>(m.getBlockPageIndexMap()->size());
        int block = handle->blockIndex;
        if (block < 0 || block >= blockCount) {
            return 0;
        }
        long long page = handle->pageIndex + 1LL;
        int count = -1;
        for (;;) {
            const PageMap* pages = pageMapOf(m, block);
            count = pages ? BookModel::recordedPageCount(*pages) : -1;
            // A block not paginated yet ends the walk instead of waiting for
            // it, and so does one still paginated: its later pages are not
            // known yet.
            if (count < 0) {
                return 0;
            }
            if (page < count) {
                break;
            }
            ++block;
            if (m.isPaginating(block - 1) || block >= blockCount || m.isHeadPending(block)) {
                return 0;
            }
            page = m.firstPageOf(block);
        }
        if (!pageStart(*pageMapOf(m, block), page)) {
            return 0;
        }
        *handle = PageIndexHandle(block, static_cast<int>(page));
        return 1;
    });
}

int BookParserFinishedData::getPreviousPage(PageIndexHandle* handle)
{
    if (!handle || handle->blockIndex < 0) {
        return 0;
    }
    return read(0, [handle](BookModel& m) {
        int block = handle->blockIndex;
        long long page = handle->pageIndex - 1LL;
        while (page < m.firstPageOf(block)) {
            // The pages before a re-layout's page 0 are not all there yet.
            if (block == 0 || m.isHeadPending(block)) {
                return 0;
            }
            --block;
            const PageMap* pages = pageMapOf(m, block);
            const int count = pages ? BookModel::recordedPageCount(*pages) : -1;
            // Nor has a block still paginated a whole last page.
            if (count < 0 || m.isPaginating(block)) {
                return 0;
            }
            // A block without pages is passed over.
            page = count - 1LL;
        }
        const PageMap* pages = pageMapOf(m, block);
        if (!pages || !pageStart(*pages, page)) {
            return 0;
        }
        *handle = PageIndexHandle(block, static_cast<int>(page));
        return 1;
    });
}

bool BookParserFinishedData::isPageWhole(PageIndexHandle* handle)
{
    if (!handle) {
        return false;
    }
    return read(false, [handle](BookModel& m) {
        const PageMap* pages = pageMapOf(m, handle->blockIndex);
        if (!pages || !pageStart(*pages, handle->pageIndex)) {
            return false;
        }
        return handle->pageIndex < wholePagesEnd(m, handle->blockIndex, *pages);
    });
}

std::unique_ptr<PageIndexHandle> BookParserFinishedData::getPageIndexByPosition(long long number)
{
    Position position;
    position.fromNumber(number);
    const int block = position.getBlockIndex();
    return std::make_unique<PageIndexHandle>(read(PageIndexHandle(), [block, number](BookModel& m) {
        const PageMap* pages = pageMapOf(m, block);
        const int count = pages ? BookModel::recordedPageCount(*pages) : -1;
        // The last page of the position's block that starts at or before it
        // holds it; the pages of other blocks start elsewhere.
        long long holding = std::numeric_limits<long long>::min();
        for (int k = m.firstPageOf(block); k < count; ++k) {
            const Position* start = pageStart(*pages, k);
            if (start == nullptr) {
                continue;
            }
            if (start->getCurrentNumber() > number) {
                break;
            }
            holding = k;
        }
        // The last page of a block still paginated may end before the
        // position, and a page whose data cannot be read yet is not shown.
        if (holding == std::numeric_limits<long long>::min() || holding >= wholePagesEnd(m, block, *pages)) {
            return PageIndexHandle();
        }
        return PageIndexHandle(block, static_cast<int>(holding));
    }));
}

std::unique_ptr<PageIndexHandle> BookParserFinishedData::getPageIndexByHtmlFileName(const std::string& address)
{
    return read(std::unique_ptr<PageIndexHandle>(),
                [&address](BookModel& m) { return copyOf(addressPage(m, address)); });
}

std::string BookParserFinishedData::getHttpAddressByHyperlinkId(int block, int link)
{
    return read(std::string(), [block, link](BookModel& m) {
        return valueOr(findInBlock(*m.getHyperlinkIdAddressMap(), block, link), std::string());
    });
}

std::unique_ptr<PageIndexHandle> BookParserFinishedData::getPageIndexByHyperlinkId(int block, int link)
{
    return read(std::unique_ptr<PageIndexHandle>(), [block, link](BookModel& m) {
        const std::string* target = findInBlock(*m.getHyperlinkIdAddressMap(), block, link);
        // Links leading out of the book have no recorded page.
        return copyOf(target && !target->empty() ? addressPage(m, *target) : nullptr);
    });
}

std::string BookParserFinishedData::getDataFileNameByIndex(int block)
{
    return read(std::string(), [block](BookModel& m) {
        return valueOr(findIn(*m.getBlockIndexDataFileMap(), block), std::string());
    });
}

long long BookParserFinishedData::getBlockAddress(int block)
{
    return read(0LL, [block](BookModel& m) { return valueOr(findIn(*m.getBlockAddressTable(), block), 0LL); });
}

long long BookParserFinishedData::getBlockDataSize(int block)
{
    return read(0LL, [block](BookModel& m) { return valueOr(findIn(*m.getBlockDataLengthTable(), block), 0LL); });
}

long long BookParserFinishedData::getBlockDataWritten(int block)
{
    return read(0LL, [block](BookModel& m) { return valueOr(findIn(*m.getBlockDataWrittenTable(), block), 0LL); });
}

int BookParserFinishedData::getParagraphCountInBlock(int block)
{
    return read(0, [block](BookModel& m) {
        const auto* paragraphs = findIn(*m.getAddressTable(), block);
        return paragraphs ? static_cast<int>(paragraphs->size()) : 0;
    });
}

long long BookParserFinishedData::getParagraphAddress(int block, long paragraph)
{
    return read(-1LL, [block, paragraph](BookModel& m) {
        const ParagraphAddresses* paragraphs = findIn(*m.getAddressTable(), block);
        return valueOr(paragraphs ? paragraphs->find(paragraph) : nullptr, -1LL);
    });
}

std::string BookParserFinishedData::getBlockIndexImagePath(int block, int image)
{
    return read(std::string(), [block, image](BookModel& m) {
        return valueOr(findInBlock(*m.getBlockIndexImagePathMap(), block, image), std::string());
    });
}

std::unique_ptr<ReaderImageSizeHY> BookParserFinishedData::getImageThumbnailSize(int block, int image)
{
    return read(std::unique_ptr<ReaderImageSizeHY>(), [block, image](BookModel& m) {
        return copyOf(findInBlock(*m.getBlockIndexImageThumbnailSizeMap(), block, image));
    });
}

bool BookParserFinishedData::hasSizedImages(int block)
{
    return read(false, [block](BookModel& m) {
        const auto* sizes = findIn(*m.getBlockIndexImageThumbnailSizeMap(), block);
        return sizes != nullptr && !sizes->empty();
    });
}

std::unique_ptr<TextStyle> BookParserFinishedData::getPageStyleByPageIndex(PageIndexHandle* handle)
{
    if (!handle) {
        return nullptr;
    }
    return read(std::unique_ptr<TextStyle>(), [handle](BookModel& m) -> std::unique_ptr<TextStyle> {
        const auto* style = findIn(*m.getPageStyleMap(), handle->blockIndex);
        if (style == nullptr) {
            return nullptr;
        }
        // A block whose body was not read has the default style.
        auto copy = std::make_unique<TextStyle>();
        if (*style) {
            copy->copyStyle(style->get());
            copy->copyUnitStyle(style->get());
        }
        return copy;
    });
}

long long BookParserFinishedData::getImagePositionByIndex(int i)
{
    if (i < 0) {
        return -1;
    }
    return read(-1LL, [i](BookModel& m) {
        const std::vector<long long>& positions = *m.getImageBlockIndexPositionVector();
        return static_cast<std::size_t>(i) < positions.size() ? positions[static_cast<std::size_t>(i)] : -1LL;
    });
}

std::vector<long long>* BookParserFinishedData::getImageBlockIndexVector()
{
    return read<std::vector<long long>*>(nullptr, [](BookModel& m) { return m.getImageBlockIndexVector(); });
}

Catalog* BookParserFinishedData::getCatalog()
{
    return read<Catalog*>(nullptr, [](BookModel& m) { return m.getCatalogRoot(); });
}

std::vector<Catalog*>* BookParserFinishedData::getCatalogList()
{
    return read<std::vector<Catalog*>*>(nullptr, [](BookModel& m) { return m.getCatalogList(); });
}

std::vector<Catalog*>* BookParserFinishedData::getNoRepetitionCatalogList()
{
    return read<std::vector<Catalog*>*>(nullptr, [](BookModel& m) { return m.getNoRepetitionCatalogList(); });
}

Catalog* BookParserFinishedData::getBookCatalog(PageIndexHandle* handle)
{
    if (!handle) {
        return nullptr;
    }
    const long long key = pageKey(handle->blockIndex, handle->pageIndex);
    return read<Catalog*>(nullptr, [key](BookModel& m) -> Catalog* {
        // The anchors of a re-layout not numbered yet name the layout before.
        if (m.getTotalPageCount() == 0 && m.hasEarlierAnchors()) {
            return nullptr;
        }
        const std::vector<Catalog*>& list = *m.getCatalogList();
        const BookModel::AddressMap& addresses = *m.getAddressPageIndexMap();
        BookModel::PagedCatalog& table = *m.getPagedCatalog();
        if (table.clears != m.getCatalogClears() || table.entries != list.size() ||
            table.addresses != addresses.size()) {
            table = {m.getCatalogClears(), list.size(), addresses.size(), {}, false};
            for (Catalog* entry : list) {
                const auto found = entry ? addresses.find(entry->link) : addresses.end();
                if (found != addresses.end() && found->second) {
                    table.paged.emplace_back(entry, found->second);
                } else if (table.paged.empty()) {
                    table.unpagedFirst = true;
                }
            }
        }
        const auto& paged = table.paged;
        if (paged.empty()) {
            return nullptr;
        }
        const auto keyOf = [&paged](std::size_t i) {
            return pageKey(paged[i].second->blockIndex, paged[i].second->pageIndex);
        };
        // A page before the first chapter belongs to it; while the book's
        // first layout is made (a parse begun inside the book), an earlier
        // chapter may still be waiting for its page, and none is known yet.
        if (keyOf(0) >= key) {
            const bool waiting = table.unpagedFirst && keyOf(0) > key && m.getTotalPageCount() == 0;
            return waiting ? nullptr : paged.front().first;
        }
        for (std::size_t i = 0; i < paged.size(); ++i) {
            const bool last = i + 1 == paged.size();
            if (last || (keyOf(i) <= key && key < keyOf(i + 1))) {
                return paged[i].first;
            }
        }
        return nullptr;
    });
}

std::unique_ptr<char[]> BookParserFinishedData::getData(std::size_t* size, const std::string& archive,
                                                        const std::string& entry)
{
    return BookZipFileService(book).getData(size, archive, entry);
}
