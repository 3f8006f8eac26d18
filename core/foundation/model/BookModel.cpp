#include "core/foundation/model/BookModel.h"

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/log/LogInstanceProducer.h"

#include <algorithm>
#include <unordered_set>

std::atomic<PlatformType> BookModel::platformType{NonePlatformType};
std::vector<std::string> BookModel::notRowHeadCharVector;
std::vector<std::string> BookModel::notRowTailCharVector;
std::map<int, std::map<int, int>> BookModel::CharWidthMap;

std::mutex& BookModel::registryLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

BookModel::Registry& BookModel::BookModelMap()
{
    static Registry* registry = new Registry;
    return *registry;
}

BookModel* BookModel::getBookModel(Book* book)
{
    std::lock_guard<std::mutex> guard(registryLock());
    std::shared_ptr<BookModel>& slot = BookModelMap()[book->bookId];
    if (!slot) {
        slot = std::make_shared<BookModel>(book);
    }
    return slot.get();
}

std::shared_ptr<BookModel> BookModel::findBookModel(const Book* book)
{
    if (!book) {
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(registryLock());
    Registry& registry = BookModelMap();
    auto found = registry.find(book->bookId);
    return found == registry.end() ? nullptr : found->second;
}

void BookModel::clearBookModel(const Book* book)
{
    if (!book) {
        return;
    }
    std::shared_ptr<BookModel> removed;
    {
        std::lock_guard<std::mutex> guard(registryLock());
        Registry& registry = BookModelMap();
        auto found = registry.find(book->bookId);
        if (found == registry.end()) {
            return;
        }
        removed = std::move(found->second);
        registry.erase(found);
    }
    // Destroyed here, outside the registry lock (or by the last query still holding it).
}

BookModel::BookModel(Book* book) : book(book) {}

BookModel::~BookModel()
{
    // Taken now rather than at construction: the logger installed when the
    // model was made may be gone by the time the book is cleared.
    LogInstanceProducer::Instance()->create()->print("BookModel", "~BookModel()");
    clearCatalog(&catalogRoot);
}

int BookModel::firstPageOf(int block) const
{
    const auto head = blockHeadMap.find(block);
    return head == blockHeadMap.end() ? 0 : head->second.firstPage;
}

bool BookModel::isHeadPending(int block) const
{
    const auto head = blockHeadMap.find(block);
    return head != blockHeadMap.end() && head->second.pending;
}

int BookModel::readablePageEnd(int block) const
{
    const auto paginating = paginatingBlocks.find(block);
    return paginating == paginatingBlocks.end() ? EveryPageReadable : paginating->second;
}

void BookModel::prepareBlock(int block)
{
    addressTable.try_emplace(block);
    // Blocks come in order: each goes in at the end without a walk down the tree.
    blockAddressTable.try_emplace(blockAddressTable.end(), block, 0);
    blockDataLengthTable.try_emplace(blockDataLengthTable.end(), block, 0);
    // Its style is made when its body is read: a style is some 800 bytes,
    // which a long book's every block would take before its first page.
    pageStyleMap.try_emplace(block);
    hyperlinkIdAddressMap.try_emplace(block);
    blockIndexImagePathMap.try_emplace(block);
    blockIndexImageOriSizeMap.try_emplace(block);
    blockIndexImageThumbnailSizeMap.try_emplace(block);
    blockPageIndexMap.try_emplace(block);
}

void BookModel::clearCatalog(Catalog* node)
{
    ++catalogClears;
    node->title.clear();
    if (node->children.empty()) {
        return;
    }
    // Released iteratively so that a deeply nested table of contents cannot
    // exhaust the stack.
    std::unordered_set<const Catalog*> released;
    std::vector<std::unique_ptr<Catalog>> pending = std::move(node->children);
    node->children.clear();
    while (!pending.empty()) {
        std::unique_ptr<Catalog> current = std::move(pending.back());
        pending.pop_back();
        for (std::unique_ptr<Catalog>& child : current->children) {
            pending.push_back(std::move(child));
        }
        released.insert(current.get());
    }
    auto forget = [&released](std::vector<Catalog*>& list) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&released](const Catalog* entry) { return released.count(entry) != 0; }),
                   list.end());
    };
    forget(catalogList);
    forget(noRepetitionCatalogList);
}
