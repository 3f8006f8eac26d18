/*
 * Joins manifest and spine in one pass: manifest items store their href under their id, and an
 * itemref looks its idref up and appends the href found. The lookup happens at once, so just items
 * read before the itemref are found. The end of the spine stops the parse.
 */
#include "core/parse/meta/XHTMLFilesCollector.h"

#include "core/foundation/text/UnicodeUtil.h"

XHTMLFilesCollector::XHTMLFilesCollector(std::vector<std::string>& files)
    : files(files)
{
}

void XHTMLFilesCollector::startElementHandler(const char* tag, const char** attributes)
{
    const std::string name = UnicodeUtil::toLower(tag);
    if (name == "manifest") {
        readState = ReadManifest;
    } else if (name == "spine") {
        readState = ReadSpine;
    } else if (readState == ReadManifest && name == "item") {
        const char* id = attributeValue(attributes, "id");
        const char* href = attributeValue(attributes, "href");
        if (id != nullptr && href != nullptr) {
            // A repeated id keeps the href read last.
            idToHref[id] = href;
        }
    } else if (readState == ReadSpine && name == "itemref") {
        if (const char* idref = attributeValue(attributes, "idref")) {
            const auto found = idToHref.find(idref);
            // An idref without an item, or one whose href is empty, adds no file.
            if (found != idToHref.end() && !found->second.empty()) {
                files.push_back(found->second);
            }
        }
    }
}

void XHTMLFilesCollector::endElementHandler(const char* tag)
{
    if (UnicodeUtil::toLower(tag) == "spine") {
        interrupt();
    }
}
