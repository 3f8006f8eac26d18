/*
 * Turns the state of a parsed book, and the calls its client received, into lists of text lines
 * that tests can compare. modelSnapshot() walks the model's tables one after another under the
 * table lock and leaves styles, handles and number lists to small helpers; clientSnapshot() does
 * the like for the recorded calls. firstDifference() then compares two lists by position and words
 * the first mismatch, so one missing line also shifts those after it.
 */
#include "tests/support/ModelSnapshot.h"

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Catalog.h"
#include "tests/support/FakeClientService.h"

#include <mutex>

namespace {

// Writes the values without names in a fixed order, so a value is known by its place. The text
// begins with a space because the caller puts it right after the block number.
std::string styleLine(const TextStyle& style)
{
    std::string text;
    for (const auto& [key, unit] : style.unitStyles) {
        text += " " + std::to_string(key) + "=" + std::to_string(unit.value) + "/" + std::to_string(unit.unit);
    }
    // The quotes keep an empty colour visible as '', so the values after it stay in their places.
    for (const std::string* colour : {&style.color, &style.backgrondColor, &style.backgroundImage,
                                      &style.borderLeftColor, &style.borderTopColor, &style.borderRightColor,
                                      &style.borderBottomColor}) {
        text += " '" + *colour + "'";
    }
    for (int value : {style.textAlignment, style.verticalAlign, style.textDecoration, style.fontStyle,
                      style.fontWeight, style.listStyleType, style.listItemNumber, style.colspan, style.rowspan,
                      style.borderLeftStyle, style.borderTopStyle, style.borderRightStyle,
                      style.borderBottomStyle}) {
        text += " " + std::to_string(value);
    }
    return text;
}

// A missing handle becomes "null", which cannot be mistaken for block 0, page 0, written "0,0".
std::string handleLine(const std::shared_ptr<PageIndexHandle>& handle)
{
    return handle ? std::to_string(handle->blockIndex) + "," + std::to_string(handle->pageIndex) : "null";
}

// Puts the whole list on one line, in its own order. An empty list still gives a line with just
// its name.
void listLines(std::vector<std::string>& lines, const char* name, const std::vector<long long>& values)
{
    std::string text = name;
    for (long long value : values) {
        text += " " + std::to_string(value);
    }
    lines.push_back(text);
}

} // namespace

std::vector<std::string> modelSnapshot(Book* book)
{
    BookModel& model = *BookModel::getBookModel(book);
    // Held until the function returns, so the tables cannot change between two loops through code
    // that takes the same lock.
    std::lock_guard<std::mutex> lock(model.getTableLock());
    std::vector<std::string> lines;
    lines.push_back("blocks " + std::to_string(model.getBlockCount()) + " pages " +
                    std::to_string(model.getTotalPageCount()));
    // A line such as "page 2:0 2,5,1 7" reads: block 2, page 0 starts at block 2, paragraph 5,
    // element 1, with current number 7.
    for (const auto& [block, pages] : *model.getBlockPageIndexMap()) {
        for (const auto& [page, start] : pages) {
            lines.push_back("page " + std::to_string(block) + ":" + std::to_string(page) + " " +
                            std::to_string(start.getBlockIndex()) + "," + std::to_string(start.getParagraphIndex()) +
                            "," + std::to_string(start.getElementIndex()) + " " +
                            std::to_string(start.getCurrentNumber()));
        }
    }
    // This table leads from page number to block and page, the next one from block and page to
    // number. Both are written, so a change in just one direction shows.
    for (const auto& [number, handle] : *model.getPageIndexPositionMap()) {
        lines.push_back("number " + std::to_string(number) + " " + std::to_string(handle.blockIndex) + "," +
                        std::to_string(handle.pageIndex));
    }
    for (const auto& [block, numbers] : *model.getTotalPageIndexMap()) {
        for (const auto& [page, number] : numbers) {
            lines.push_back("numbered " + std::to_string(block) + ":" + std::to_string(page) + " " +
                            std::to_string(number));
        }
    }
    // Kept by reference because the second anchor table and the catalog are looked up in it
    // further down.
    const BookModel::AddressMap& forward = *model.getAddressPageIndexMap();
    for (const auto& [address, handle] : forward) {
        lines.push_back("anchor " + address + " " + handleLine(handle));
    }
    for (const auto& [address, handle] : *model.getAddressPageIndexMap2()) {
        // Compares the pointers, not the positions: two separate handles with equal contents are
        // not marked as shared, while two null handles are.
        const auto shared = forward.find(address);
        lines.push_back("anchor2 " + address + " " + handleLine(handle) +
                        (shared != forward.end() && shared->second == handle ? " shared" : ""));
    }
    for (const auto& [block, links] : *model.getHyperlinkIdAddressMap()) {
        for (const auto& [id, target] : links) {
            lines.push_back("link " + std::to_string(block) + ":" + std::to_string(id) + " " + target);
        }
    }
    for (const auto& [block, paths] : *model.getBlockIndexImagePathMap()) {
        for (const auto& [image, path] : paths) {
            lines.push_back("image " + std::to_string(block) + ":" + std::to_string(image) + " " + path);
        }
    }
    // One loop serves both size tables, with the name telling their lines apart, as in "original
    // 3:0 600x900" and "displayed 3:0 300x450".
    for (const auto& [name, table] : {std::make_pair("original", model.getBlockIndexImageOriSizeMap()),
                                      std::make_pair("displayed", model.getBlockIndexImageThumbnailSizeMap())}) {
        for (const auto& [block, sizes] : *table) {
            for (const auto& [image, size] : sizes) {
                lines.push_back(std::string(name) + " " + std::to_string(block) + ":" + std::to_string(image) + " " +
                                std::to_string(size.width) + "x" + std::to_string(size.height));
            }
        }
    }
    // A block whose body was not read has the default style, whether it is
    // made yet or not.
    const TextStyle unread;
    for (const auto& [block, style] : *model.getPageStyleMap()) {
        lines.push_back("style " + std::to_string(block) + styleLine(style ? *style : unread));
    }
    listLines(lines, "images", *model.getImageBlockIndexVector());
    listLines(lines, "image positions", *model.getImageBlockIndexPositionVector());
    listLines(lines, "images2", *model.getImageBlockIndexVector2());
    listLines(lines, "image positions2", *model.getImageBlockIndexPositionVector2());
    // "none" means that the entry's link is no key of the first anchor table; "null" means that
    // the key is there but has no handle.
    for (const Catalog* entry : *model.getCatalogList()) {
        const auto page = forward.find(entry->link);
        lines.push_back("catalog " + std::to_string(entry->level) + " " + entry->title + " -> " + entry->link + " " +
                        (page == forward.end() ? std::string("none") : handleLine(page->second)));
    }
    return lines;
}

// Groups the calls by kind, each in the order recorded, so the order between a finishPart and a
// finishAll call does not show.
std::vector<std::string> clientSnapshot(const FakeClientService& client)
{
    std::vector<std::string> lines;
    for (const FakeClientService::PartCall& call : client.finishPartCalls()) {
        lines.push_back("finishPart " + std::to_string(call.handle.blockIndex) + "," +
                        std::to_string(call.handle.pageIndex));
    }
    for (const FakeClientService::AllCall& call : client.finishAllCalls()) {
        lines.push_back(std::string("finishAll ") + (call.firstOpen ? "true" : "false"));
    }
    lines.push_back("asynchronous " + std::to_string(client.asynchronousCalls()));
    return lines;
}

std::string firstDifference(const std::vector<std::string>& expected, const std::vector<std::string>& actual)
{
    for (std::size_t i = 0; i < expected.size() || i < actual.size(); ++i) {
        const std::string want = i < expected.size() ? expected[i] : "(nothing)";
        const std::string got = i < actual.size() ? actual[i] : "(nothing)";
        if (want != got) {
            return "line " + std::to_string(i) + ": expected \"" + want + "\", got \"" + got + "\"";
        }
    }
    return std::string();
}
