#include "core/parse/epub/ContainerFileReader.h"

#include "core/foundation/text/UnicodeUtil.h"

void ContainerFileReader::startElementHandler(const char* tag, const char** attributes)
{
    if (UnicodeUtil::toLower(tag) != "rootfile") {
        return;
    }
    // An empty full-path names nothing; a later rootfile may still name the package.
    const char* fullPath = attributeValue(attributes, "full-path");
    if (fullPath && *fullPath) {
        root = fullPath;
        interrupt();
    }
}
