/*
 * Turns an a element into a link run and files its target under the block and a running link
 * number. The start works out the target, stores it in the shared map and then either records the
 * run, when the parser is capturing, or writes it to the reader. The end closes the run in the
 * same way. Each start pushes one entry on the stack of kinds and each end pops one, which keeps
 * nested elements paired.
 */
#include "core/parse/xhtml/XHTMLTag_A_Action.h"

#include "core/foundation/io/FSManager.h"
#include "core/foundation/text/StringService.h"
#include "core/foundation/xml/MiscUtil.h"
#include "core/parse/image/PathService.h"
#include "core/parse/page/BookReader.h"
#include "core/parse/xhtml/XHTMLParser.h"

#include <mutex>

namespace {

const TextType ExternalLink = 37;
const unsigned int BlockKey = 1;
const unsigned int LinkIdKey = 2;
const unsigned int LinkKindKey = 3;

} // namespace

std::string XHTMLTag_A_Action::internalTarget(const XHTMLParser& parser, const std::string& href)
{
    const std::string decoded = MiscUtil::decodeHtmlURL(href);
    const std::string delimiter = FSManager::Instance()->fileNameDelimiter();
    if (!decoded.empty() && decoded[0] == '#') {
        // Only a key of the address map, yet held to the same rule as paths.
        if (decoded.find_first_of(delimiter + '\\') != std::string::npos ||
            decoded.find('\0') != std::string::npos) {
            return std::string();
        }
        return parser.getCurrentFileNamePath() + decoded;
    }
    // Resolved against the chapter's folder and cut after the last delimiter: with "/" as
    // delimiter, "a/b/c.html#n" becomes "c.html#n".
    const std::string resolved = PathService::replaceDirDotAndConcat(parser.getFilePathWithOutFileName(), decoded);
    const std::size_t last = StringService::findLastOf(resolved, delimiter);
    return last == std::string::npos ? resolved : resolved.substr(last + 1);
}

void XHTMLTag_A_Action::doAtStart(XHTMLParser& parser, const char** attributes)
{
    const char* href = XMLParser::attributeValue(attributes, "href");
    if (href == nullptr || *href == '\0') {
        // The marker is pushed although no run starts, or the matching end tag would close an
        // outer link.
        kinds.push_back(-1);
        return;
    }
    const TextType kind = MiscUtil::referenceLinkType(href);
    std::string target = kind == ExternalLink ? std::string(href) : internalTarget(parser, href);
    if (target.empty()) {
        kinds.push_back(-1);
        return;
    }
    kinds.push_back(kind);

    BookReader& reader = parser.getReader();
    // Text read before the link is sent out first, so that it stays outside the run.
    reader.addDataToPageService();
    reader.flushTextBuffer();
    const int block = reader.getBlockIndex();
    const int id = reader.getHyperlinkIndex();
    // Every block's inner map is made before the passes start; a pass never
    // adds blocks to the shared map. Both passes of a re-layout from inside a
    // block may meet the links just before the reader's place.
    PerBlock<std::map<int, std::string>>* links = reader.getHyperlinkIdAddressMap();
    {
        std::lock_guard<std::mutex> guard(reader.getBookModel()->getTableLock());
        const auto blockLinks = links->find(block);
        // A block without an inner map is skipped, not added. A number met again keeps its first
        // target, as emplace does not overwrite.
        if (blockLinks != links->end()) {
            blockLinks->second.emplace(id, std::move(target));
        }
    }
    reader.setHyperlinkIndex(id + 1);

    if (parser.isCapturing()) {
        auto element = std::make_unique<HtmlElement>(HtmlElement::CommonHtmlType, LinkRunKind, parser.makeStyle());
        // The same three attributes as in the direct path below; the cell layout writes them out
        // later.
        element->attributes = {{BlockKey, static_cast<unsigned int>(block)},
                               {LinkIdKey, static_cast<unsigned int>(id)},
                               {LinkKindKey, static_cast<unsigned int>(kind)}};
        parser.recordRunStart(std::move(element));
        return;
    }
    reader.startTextType(LinkRunKind);
    reader.addHasAttribute(true);
    reader.addAttribute(BlockKey, static_cast<unsigned int>(block));
    reader.addHasAttribute(true);
    reader.addAttribute(LinkIdKey, static_cast<unsigned int>(id));
    reader.addHasAttribute(true);
    reader.addAttribute(LinkKindKey, static_cast<unsigned int>(kind));
    reader.addHasAttribute(false);
    TextStyle* own = parser.getCurrentStyle();
    // A colour the element already has wins. The default must be set before makeStyle to reach the
    // written style.
    if (own != nullptr && own->color.empty()) {
        own->color = XHTMLParser::LinkColor;
    }
    reader.addStyle(parser.makeStyle().get(), true);
}

void XHTMLTag_A_Action::doAtEnd(XHTMLParser& parser)
{
    if (kinds.empty()) {
        return;
    }
    const TextType kind = kinds.back();
    kinds.pop_back();
    // For a marker the handler is not even asked. When it answers true, the end is dealt with and
    // nothing goes to the reader.
    if (kind == -1 || parser.endHtmlTagHandler(HtmlElement::CommonEndHtmlType)) {
        return;
    }
    BookReader& reader = parser.getReader();
    reader.addDataToPageService();
    reader.flushTextBuffer();
    reader.endTextType(LinkRunKind);
}
