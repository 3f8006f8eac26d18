#include "core/parse/meta/OEBTextStream.h"

#include "core/foundation/io/FileService.h"
#include "core/foundation/xml/MiscUtil.h"
#include "core/foundation/xml/XMLTextStream.h"
#include "core/parse/image/PathService.h"
#include "core/parse/meta/XHTMLFilesCollector.h"

OEBTextStream::OEBTextStream(const FileService& opfFile)
    : directoryPrefix(MiscUtil::htmlDirectoryPrefix(opfFile.path()))
{
    XHTMLFilesCollector(xhtmlFileNames).readDocument(opfFile);
}

std::shared_ptr<InputStream> OEBTextStream::nextStream()
{
    if (nextIndex >= xhtmlFileNames.size()) {
        return nullptr;
    }
    // Resolved like the parse resolves them, so "%20" and "../" hrefs open; a
    // refused href gives a stream that does not open and is passed over.
    const std::string& href = xhtmlFileNames[nextIndex++];
    const FileService file(PathService::replaceDirDotAndConcat(directoryPrefix, MiscUtil::decodeHtmlURL(href)));
    return std::make_shared<XMLTextStream>(file.inputStream(), "body");
}

void OEBTextStream::resetToStart()
{
    nextIndex = 0;
}
