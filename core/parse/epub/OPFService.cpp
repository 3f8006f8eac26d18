/*
 * Reads an EPUB package into the book model and turns its table of contents into the model's
 * catalog. The package's path is split first, since links are resolved against its folder and
 * checked against the archive's root. The parser's events then fill the manifest, and the spine,
 * guide and tour sections are read against it; spine files go straight into the model's list. The
 * catalog is made in two steps: readCatalogs builds detached nodes, and makeCatalogs hands them to
 * the model under its table lock. A saved summary can take the place of reading the package,
 * leaving the archive's entry table to be opened when the catalog is read.
 */
#include "core/parse/epub/OPFService.h"

#include "core/foundation/io/FSManager.h"
#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/Catalog.h"
#include "core/foundation/text/StringService.h"
#include "core/foundation/text/UnicodeUtil.h"
#include "core/foundation/xml/MiscUtil.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/epub/NCXReader.h"
#include "core/parse/epub/NavDocumentReader.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/image/PathService.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <numeric>

namespace {

const char* const Tag = "OPFService";
const char* const CssMediaType = "text/css";
const char* const CoverType = "cover";
const char* const CoverImageType = "other.ms-coverimage-standard";
// The most room taken for the manifest's paths before any is read.
constexpr std::uint64_t MaxPathsReserved = 16u * 1024u * 1024u;
// A language tag is a few letters; the text of a longer dc:language is cut.
constexpr std::size_t MaxLanguageBytes = 64;

constexpr const char* NcxMediaType = "application/x-dtbncx+xml";

// A label as one line: a pretty-printed table of contents breaks and indents
// its labels, which a catalog row would show as they are.
std::string foldedTitle(const std::string& text)
{
    std::string folded;
    folded.reserve(text.size());
    for (const char c : text) {
        const bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
        if (!blank) {
            folded += c;
        } else if (!folded.empty() && folded.back() != ' ') {
            // A run of blanks gives one space and leading ones give none, so "\n  Part\n  One "
            // becomes "Part One" once the last space is dropped.
            folded += ' ';
        }
    }
    if (!folded.empty() && folded.back() == ' ') {
        folded.pop_back();
    }
    // A label of blanks alone becomes "...", while an empty one stays empty.
    return folded.empty() && !text.empty() ? std::string("...") : folded;
}

// Whether the path ends in ".ncx" in either case of letters, as "toc.NCX" does. A bare ".ncx" does
// not count, since something must stand before the extension.
bool namesNcx(std::string_view entry)
{
    const std::string_view extension = ".ncx";
    return entry.size() > extension.size() &&
           std::equal(extension.begin(), extension.end(), entry.end() - extension.size(),
                      [](char a, char b) { return a == (b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b); });
}

} // namespace

// By reading state: the element read inside the section.
const OPFService::Section OPFService::sections[] = {
    {nullptr, nullptr},
    {"item", &OPFService::readItem},
    {"itemref", &OPFService::readItemref},
    {"reference", &OPFService::readReference},
    {"site", &OPFService::readSite},
};

OPFService::OPFService(BookModel* model)
    : logger(LogInstanceProducer::Instance()->create()),
      model(model),
      htmlFileNames(model->getHtmlFileNames())
{
    // The parser watches the same flag that cancels the model's parse, so a cancel also ends a
    // long package read.
    watchCancel(model->overFlag());
}

int OPFService::loadHtml(const std::string& packagePath)
{
    // A list that is already filled means the model knows its content files. Only the paths are
    // worked out then; reading the package again would append the spine a second time.
    if (htmlFileNames->empty()) {
        return parseOPF(FileService(packagePath));
    }
    locatePackage(packagePath);
    return ParseResult::Success;
}

// Reads the package afresh. The state of an earlier read is dropped, except for the model's
// content file list, which the spine appends to and which loadHtml has found empty. An XML error
// part way through still counts as success: what was read before it is kept and the loss is noted
// in the read problem.
int OPFService::parseOPF(const FileService& packageFile)
{
    // Must come before the document is read, because the element handlers resolve links against
    // the folder and root set here.
    locatePackage(packageFile.path());
    manifestIds.clear();
    manifest.clear();
    manifestPaths.clear();
    // Room for the paths at once: they are shorter than the package's text
    // or little longer, and a long book's would otherwise be copied as they
    // grow. The opened package's own size: a file's size in an archive is the
    // whole archive's, megabytes the paths never use.
    const std::unique_ptr<InputStream> stream = packageFile.inputStream();
    // A stream that is missing or does not open reserves nothing.
    const std::uint64_t packageBytes = stream != nullptr && stream->open() ? stream->sizeOfOpened() : 0;
    manifestPaths.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(packageBytes, MaxPathsReserved)));
    styleSheetEntries.clear();
    ncxHref.clear();
    navHref.clear();
    manifestNcx.clear();
    coverReferenceType.clear();
    coverMediaIsImage = false;
    guideReferences.clear();
    tourSites.clear();
    missingSpineEntries = 0;
    readProblem.clear();
    readState = ReadNothing;
    depth = 0;
    if (!readDocument(stream.get())) {
        logger->print(Tag, "read opf fail : " + packageFile.path());
        addReadProblem("read opf fail : " + packageFile.path());
        return ParseResult::PackageUnreadable;
    }
    // The NCX named by the spine's toc attribute wins over the one recognised by its media type.
    if (ncxHref.empty()) {
        // Many packages name their NCX only by its media type, not from the spine.
        ncxHref = manifestNcx;
    }
    if (!isWellFormed()) {
        logger->print(Tag, "opf cut short by an XML error : " + packageFile.path());
        addReadProblem("opf cut short by an XML error : " + packageFile.path());
    }
    if (missingSpineEntries > 0) {
        logger->print(Tag, "spine entries naming no file of the book, left empty : ", missingSpineEntries);
        addReadProblem("spine entries naming no file of the book, left empty : " + std::to_string(missingSpineEntries));
    }
    logger->print(Tag, "content files : ", static_cast<int>(htmlFileNames->size()));
    // The style sheet list is shared through the model, so it is emptied and refilled under its
    // lock.
    std::lock_guard<std::mutex> lock(model->getStyleLock());
    std::vector<std::string>& styleSheets = *model->getStyleSheetPaths();
    styleSheets.clear();
    for (const std::string& entry : styleSheetEntries) {
        if (isBookEntry(entry)) {
            // Style sheets are stored as full paths, whereas the content files stay relative to
            // the archive's root.
            styleSheets.push_back(archiveRoot + entry);
        }
    }
    return ParseResult::Success;
}

// False for an empty list too, so a package without a usable spine and one whose files are all
// absent give the same answer.
bool OPFService::namesAnyBookEntry() const
{
    return std::any_of(htmlFileNames->begin(), htmlFileNames->end(),
                       [this](const std::string& entry) { return isBookEntry(entry); });
}

void OPFService::addReadProblem(const std::string& text)
{
    // The line break goes between problems, so the text neither starts nor ends with one.
    if (!readProblem.empty()) {
        readProblem += '\n';
    }
    readProblem += text;
}

// Hands the prepared nodes to the model, reading them first if readCatalogs has not run. Parsing
// the table of contents is done before the table lock is taken, so the lock covers little more
// than moving pointers.
void OPFService::makeCatalogs(Catalog* root)
{
    if (!catalogsRead) {
        readCatalogs();
    }
    // The nodes are moved out below and can serve one call; the next call has to read them again.
    catalogsRead = false;
    // With no table of contents found, the catalog the model already has is left untouched.
    if (!catalogsFound) {
        return;
    }
    std::vector<Catalog*>* catalogList = model->getCatalogList();
    {
        // Pages already shown look up their chapter while the parse goes on.
        std::lock_guard<std::mutex> guard(model->getTableLock());
        // A model kept in memory still holds the catalog of an earlier run.
        model->clearCatalog(root);
        catalogList->clear();
        catalogList->reserve(catalogNodes.size());
        for (int index : catalogPlayOrder) {
            CatalogNode& node = catalogNodes[static_cast<std::size_t>(index)];
            // The flat list borrows the node while its parent takes ownership below. Moving the
            // owning pointer does not move the Catalog itself, so the raw pointers stay good, even
            // when play order puts a child before its parent.
            catalogList->push_back(node.raw);
            Catalog* parent = node.parent < 0 ? root : catalogNodes[static_cast<std::size_t>(node.parent)].raw;
            parent->children.push_back(std::move(node.catalog));
        }
    }
    catalogNodes.clear();
    catalogPlayOrder.clear();
    logger->print(Tag, "catalog success catalog size : ", static_cast<int>(catalogList->size()));
}

// Builds the catalog nodes without touching the model's catalog, so it can run ahead of
// makeCatalogs.
void OPFService::readCatalogs()
{
    // Set even when nothing is found, so makeCatalogs does not repeat a search that gave no
    // result.
    catalogsRead = true;
    catalogsFound = false;
    catalogNodes.clear();
    catalogPlayOrder.clear();
    if (ncxHref.empty() && navHref.empty()) {
        logger->print(Tag, "None ncx file !!");
        return;
    }
    // After adopt the entry table has not been opened yet, and the checks of entries below depend
    // on it.
    openEntries();
    // The NCX first; an EPUB 3 book without one (or with one that gives no
    // entry) has its table of contents in its navigation document.
    if (readNcx(navHref.empty())) {
        return;
    }
    if (!navHref.empty()) {
        NavDocumentReader reader;
        reader.watchCancel(model->overFlag());
        const std::string navPath = archiveRoot + navHref;
        if (isBookEntry(navHref) && reader.readDocument(FileService(navPath)) && !reader.catalog().empty()) {
            // The entries belong to the reader, which lives until this block ends; buildCatalogs
            // makes its own nodes from them.
            buildCatalogs(reader.catalog(), navHref);
            return;
        }
        logger->print(Tag, "no table of contents in the navigation document : " + navPath);
    }
}

// Whether the NCX gave the table of contents. False sends the caller on to the navigation
// document: no NCX is named, it is not in the book or cannot be read, or it has no entries and
// evenEmpty is false.
bool OPFService::readNcx(bool evenEmpty)
{
    if (ncxHref.empty()) {
        return false;
    }
    const std::string ncxPath = archiveRoot + ncxHref;
    NCXReader reader;
    reader.watchCancel(model->overFlag());
    if (!isBookEntry(ncxHref) || !reader.readDocument(FileService(ncxPath))) {
        logger->print(Tag, "read ncx fail : " + ncxPath);
        return false;
    }
    // The entries read before the error are still used.
    if (!reader.isWellFormed()) {
        logger->print(Tag, "ncx cut short by an XML error, entries after it are missing : " + ncxPath);
    }
    if (reader.catalog().empty() && !evenEmpty) {
        return false;
    }
    buildCatalogs(reader.catalog(), ncxHref);
    return true;
}

// Turns the reader's tree into catalog nodes in document order, each knowing its parent by index,
// then works out a separate order by play order. The nodes themselves are not sorted, because the
// parent indexes point into them.
void OPFService::buildCatalogs(const std::vector<NavPoint*>& top, const std::string& tocEntry)
{
    catalogsFound = true;
    // The links are relative to the table of contents' own folder.
    const std::string tocFolder = archiveRoot + tocEntry.substr(0, tocEntry.rfind('/') + 1);

    // The entries in document order, walked without recursion so that a
    // deeply nested map cannot exhaust the stack.
    struct Visit {
        const NavPoint* point;
        int parent;
    };
    std::vector<CatalogNode>& nodes = catalogNodes;
    std::vector<Visit> pending;
    // Pushed last to first, so that the stack gives the first entry back first; the children below
    // are pushed the same way.
    for (auto point = top.rbegin(); point != top.rend(); ++point) {
        pending.push_back({*point, -1});
    }
    while (!pending.empty()) {
        const Visit visit = pending.back();
        pending.pop_back();
        const int index = static_cast<int>(nodes.size());
        auto catalog = std::make_unique<Catalog>();
        catalog->index = index;
        catalog->order = index;
        // The parent was visited earlier, so its level is already set.
        catalog->level = visit.parent < 0 ? 0 : nodes[static_cast<std::size_t>(visit.parent)].raw->level + 1;
        catalog->link = catalogLink(tocFolder, visit.point->contentHref);
        catalog->title = foldedTitle(visit.point->text);
        Catalog* raw = catalog.get();
        nodes.push_back({std::move(catalog), raw, visit.point->playOrder, visit.parent});
        const std::vector<NavPoint*>& children = visit.point->children;
        for (auto child = children.rbegin(); child != children.rend(); ++child) {
            pending.push_back({*child, index});
        }
    }

    // One stable sort orders the flat list and, taken per parent, every
    // node's children: by play order, entries sharing one in document order.
    catalogPlayOrder.resize(nodes.size());
    std::iota(catalogPlayOrder.begin(), catalogPlayOrder.end(), 0);
    // Play orders 2, 1, 1 give the indexes 1, 2, 0: the two that share 1 keep their document
    // order.
    std::stable_sort(catalogPlayOrder.begin(), catalogPlayOrder.end(), [&nodes](int a, int b) {
        return nodes[static_cast<std::size_t>(a)].playOrder < nodes[static_cast<std::size_t>(b)].playOrder;
    });
}

// Whether the guide's cover reference leads to a picture. The special cover image type is enough
// by itself; a plain "cover" may also be a page, so the manifest must give its file an image media
// type.
bool OPFService::coverIsSingleImage() const
{
    if (coverReferenceType == CoverImageType) {
        return true;
    }
    return coverReferenceType == CoverType && coverMediaIsImage;
}

// The part of a path inside the archive; a path without an archive delimiter comes back whole.
std::string OPFService::getCleanHtmlName(const std::string& path)
{
    // The last delimiter, as the file handles and the recorded addresses cut.
    const int delimiter = FSManager::Instance()->findArchiveFileNameDelimiter(path);
    return delimiter < 0 ? path : path.substr(delimiter + 1);
}

void OPFService::startElementHandler(const char* tag, const char** attributes)
{
    ++depth;
    // The lowered name goes into a member string, whose room is reused from tag to tag.
    loweredTag.assign(tag);
    StringService::asciiToLowerInline(loweredTag);
    const std::string& name = loweredTag;
    // Sections open only from outside another one, so a "guide" nested in the manifest starts
    // nothing.
    if (readState == ReadNothing) {
        if (testOPFTag("manifest", name)) {
            enterSection(ReadManifest);
        } else if (testOPFTag("spine", name)) {
            startSpine(attributes);
        } else if (testOPFTag("guide", name)) {
            enterSection(ReadGuide);
        } else if (testOPFTag("tour", name)) {
            // Once the model has a language, further dc:language elements are passed over.
            enterSection(ReadTour);
        } else if (testDCTag("language", name) && model->getLanguage().empty()) {
            readingLanguage = true;
            languageText.clear();
        }
        return;
    }
    // The reading state is the index into the table of sections, so the table's rows must keep the
    // order of the ReadState values.
    const Section& section = sections[readState];
    if (testOPFTag(section.element, name)) {
        (this->*section.read)(attributes);
    }
}

void OPFService::enterSection(ReadState state)
{
    readState = state;
    // The depth already counts this element's start tag, which makes it the value its own end tag
    // will meet.
    sectionDepth = depth;
}

void OPFService::characterDataHandler(const char* text, std::size_t length)
{
    // At most the first 64 bytes, however the text comes in runs.
    if (readingLanguage && languageText.size() < MaxLanguageBytes) {
        languageText.append(text, std::min(length, MaxLanguageBytes - languageText.size()));
    }
}

// Closes a language text or the open section. The depth is lowered last, because the comparison
// needs the value that the matching start tag had.
void OPFService::endElementHandler(const char*)
{
    if (readingLanguage) {
        // The first end tag closes the text, whichever element it belongs to; text after a nested
        // element is not added.
        readingLanguage = false;
        // The cut at the limit may have split a character.
        UnicodeUtil::cleanUtf8String(languageText);
        UnicodeUtil::utf8Trim(languageText);
        model->setLanguage(languageText);
    }
    // Start and end tags pair up, so the end at the section's depth is its own
    // element's: a nested element of the same name, in any namespace, leaves it open.
    if (readState != ReadNothing && depth == sectionDepth) {
        readState = ReadNothing;
    }
    --depth;
}

void OPFService::locatePackage(const std::string& packagePath)
{
    placePackage(packagePath);
    openEntries();
}

// Splits the package's path into the archive, the root that entries are named from, and the
// package's own folder. For OEBPS/content.opf in an archive, the root ends just after the
// delimiter and the folder adds "OEBPS/". For an unpacked book both are the folder holding the
// package, and the archive path is empty.
void OPFService::placePackage(const std::string& packagePath)
{
    const int delimiter = FSManager::Instance()->findArchiveFileNameDelimiter(packagePath);
    const std::size_t rootLength = delimiter < 0 ? 0 : static_cast<std::size_t>(delimiter) + 1;
    const std::size_t slash = packagePath.rfind('/');
    // For a package at the archive's top the last slash lies in the archive's own path, before the
    // root's end. It must not be used then, and the folder is the root itself.
    opfDirectoryPrefix = packagePath.substr(0, slash != std::string::npos && slash >= rootLength ? slash + 1 : rootLength);
    archiveRoot = delimiter < 0 ? opfDirectoryPrefix : packagePath.substr(0, rootLength);
    archivePath = delimiter < 0 ? std::string() : packagePath.substr(0, static_cast<std::size_t>(delimiter));
    // The table belongs to the archive placed before.
    entries.reset();
}

// Fetches the archive's entry table once per placed package. An unpacked book has no archive path,
// so the table stays null and isBookEntry asks the file system instead.
void OPFService::openEntries()
{
    if (!archivePath.empty() && !entries) {
        entries = ZipEntryCache::getZipEntryCache(archivePath);
    }
}

// Sets what a package read would have left for the model and the table of contents, without
// opening the archive. The manifest, guide and tour are not part of it, so what depends on them is
// not filled from a summary.
void OPFService::adopt(const PackageSummary& summary)
{
    // Comes first, since the links to the NCX and navigation document are relative to the root set
    // here.
    placePackage(summary.packagePath);
    *htmlFileNames = summary.htmlFileNames;
    {
        std::lock_guard<std::mutex> lock(model->getStyleLock());
        *model->getStyleSheetPaths() = summary.styleSheetPaths;
    }
    ncxHref = summary.ncxHref;
    navHref = summary.navHref;
    readProblem = summary.readProblem;
    model->setLanguage(summary.language);
}

// The entry a reference leads to, as a view into resolved, which must stay unchanged while the
// view is used. With the folder "OEBPS/" under the root, "../Images/a.png" gives "Images/a.png".
// Empty when the path cannot be resolved, lies outside the root or is the root itself.
std::string_view OPFService::resolve(const std::string& folder, std::string_view reference,
                                     std::string& resolved) const
{
    if (!PathService::resolveInto(folder, reference, resolved) || resolved.size() <= archiveRoot.size() ||
        resolved.compare(0, archiveRoot.size(), archiveRoot) != 0) {
        return std::string_view();
    }
    return std::string_view(resolved).substr(archiveRoot.size());
}

bool OPFService::isBookEntry(const std::string& entry) const
{
    if (entries) {
        return entries->getDirectoryHeader(entry) != nullptr;
    }
    const FileService file(archiveRoot + entry);
    return file.exists() && !file.isDirectory();
}

// The catalog link for an entry of the table of contents: the file's path inside the book plus the
// fragment, if there is one. Empty when the reference does not resolve to a path under the root. A
// file that is not in the book and has no match among the content files keeps its resolved path.
std::string OPFService::catalogLink(const std::string& ncxFolder, const std::string& src) const
{
    const std::size_t hash = src.find('#');
    std::string resolved;
    // Copied out of the buffer because the search below may replace it. Without a "#" the cut
    // position is npos, and the whole link is taken.
    std::string entry(resolve(ncxFolder, std::string_view(src).substr(0, hash), resolved));
    if (entry.empty()) {
        return std::string();
    }
    if (!isBookEntry(entry)) {
        // Some makers write the NCX's links relative to another folder than
        // the NCX's own: the first content file in reading order whose path
        // ends with the link's is the one meant.
        const std::string ncxEntryFolder = ncxFolder.substr(archiveRoot.size());
        const bool below = entry.compare(0, ncxEntryFolder.size(), ncxEntryFolder) == 0;
        // With the NCX in "OEBPS/", the link "text/c1.xhtml" gives the tail "/text/c1.xhtml",
        // which fits "OPS/text/c1.xhtml". The leading slash keeps "OPS/mytext/c1.xhtml" from
        // fitting. A link that led out of the NCX's folder is compared with its whole path.
        const std::string tail = "/" + (below ? entry.substr(ncxEntryFolder.size()) : entry);
        for (const std::string& file : *htmlFileNames) {
            if (file.size() > tail.size() && file.compare(file.size() - tail.size(), tail.size(), tail) == 0) {
                entry = file;
                break;
            }
        }
    }
    std::string link = getCleanHtmlName(archiveRoot + entry);
    if (hash != std::string::npos) {
        // Copied from the "#" on, so the mark itself is included.
        link.append(src, hash, std::string::npos);
    }
    return link;
}

// The toc attribute is looked up among the ids read so far, so the manifest has to come before the
// spine. An unknown id leaves the NCX to be chosen by media type after the read.
void OPFService::startSpine(const char** attributes)
{
    if (const char* toc = attributeValue(attributes, "toc")) {
        if (const std::optional<std::uint32_t> index = manifestIds.find(toc)) {
            ncxHref = entryOf(manifest[*index]);
        }
    }
    enterSection(ReadSpine);
}

// The view points into the shared path string and may dangle once another path is appended; that
// is why items store offsets and not views.
std::string_view OPFService::entryOf(const ManifestItem& item) const
{
    return std::string_view(manifestPaths).substr(item.pathStart, item.pathLength);
}

// The book entry that an element's href names, empty when it has none or it is refused. The view
// points into a member buffer that the next call overwrites, so callers copy what they keep.
std::string_view OPFService::hrefEntry(const char** attributes)
{
    const char* href = attributeValue(attributes, "href");
    if (!href) {
        return std::string_view();
    }
    std::string_view reference(href);
    // Only a reference with a percent sign needs decoding; others are used in place without a
    // copy.
    if (reference.find('%') != std::string_view::npos) {
        decodedReference = MiscUtil::decodeHtmlURL(href);
        reference = decodedReference;
    }
    const std::string_view entry = resolve(opfDirectoryPrefix, reference, resolvedReference);
    if (entry.empty()) {
        logger->print(Tag, "href refused : " + std::string(href));
    }
    return entry;
}

void OPFService::readItem(const char** attributes)
{
    const std::string_view entry = hrefEntry(attributes);
    if (entry.empty()) {
        return;
    }
    const char* id = attributeValue(attributes, "id");
    const char* mediaType = attributeValue(attributes, "media-type");
    // An item with neither id nor media type is not kept. Paths are addressed by 32-bit offsets,
    // so one that would pass that range is left out.
    if ((!id && !mediaType) || entry.size() > UINT32_MAX - manifestPaths.size()) {
        return;
    }
    if (id) {
        // This is the index the item gets at the end of the method; nothing in between may return
        // or add to the manifest. An item repeating an id is still stored, but the id keeps
        // leading to the first.
        manifestIds.add(id, static_cast<std::uint32_t>(manifest.size()));
    }
    // The properties are a list, so "scripted nav" counts as well. The first such item is kept.
    if (navHref.empty() && NavDocumentReader::hasToken(attributeValue(attributes, "properties"), "nav")) {
        navHref = entry;
    }
    MediaType kind = MediaType::None;
    if (mediaType) {
        if (std::strcmp(mediaType, CssMediaType) == 0) {
            styleSheetEntries.emplace_back(entry);
        } else if (manifestNcx.empty() && (std::strcmp(mediaType, NcxMediaType) == 0 || namesNcx(entry))) {
            // Older makers gave the NCX a plain XML media type.
            manifestNcx = entry;
        }
        // None is left for items without a media type, which the search for the cover's item
        // skips.
        kind = StringService::stringStartsWith(mediaType, "image/") ? MediaType::Image : MediaType::Other;
    }
    // The start is taken before the path is appended: with 20 bytes stored, a 12-byte path gets
    // start 20 and length 12.
    manifest.push_back({static_cast<std::uint32_t>(manifestPaths.size()), static_cast<std::uint32_t>(entry.size()), kind});
    manifestPaths += entry;
}

// Adds the item's file to the content files in reading order. An itemref without an idref, or with
// one that no manifest item had, adds nothing.
void OPFService::readItemref(const char** attributes)
{
    const char* idref = attributeValue(attributes, "idref");
    if (!idref) {
        return;
    }
    const std::optional<std::uint32_t> index = manifestIds.find(idref);
    if (!index) {
        return;
    }
    const std::string_view entry = entryOf(manifest[*index]);
    // An entry naming no file still takes its block, so block numbers stay
    // those of the spine; the block stays empty and makes no page.
    htmlFileNames->emplace_back(entry);
    // The name is checked in the list, where it is already a string, so no second copy is made.
    if (!isBookEntry(htmlFileNames->back())) {
        ++missingSpineEntries;
    }
}

void OPFService::readReference(const char** attributes)
{
    const std::string_view entry = hrefEntry(attributes);
    if (entry.empty()) {
        return;
    }
    if (const char* title = attributeValue(attributes, "title")) {
        guideReferences.emplace_back(title, std::string(entry));
    }
    const char* type = attributeValue(attributes, "type");
    if (type && (std::strcmp(type, CoverType) == 0 || std::strcmp(type, CoverImageType) == 0)) {
        // A later cover reference replaces an earlier one, together with its picture flag.
        coverReferenceType = type;
        // The guide names files and not ids, so the manifest is searched by path for the first
        // item with a media type.
        const auto item = std::find_if(manifest.begin(), manifest.end(), [this, entry](const ManifestItem& candidate) {
            return candidate.mediaType != MediaType::None && entryOf(candidate) == entry;
        });
        // A cover file that the manifest does not list counts as no picture.
        coverMediaIsImage = item != manifest.end() && item->mediaType == MediaType::Image;
    }
}

void OPFService::readSite(const char** attributes)
{
    // Checked before the href, so a site without a title is passed over without resolving its link
    // or logging a refusal.
    const char* title = attributeValue(attributes, "title");
    if (!title) {
        return;
    }
    const std::string_view entry = hrefEntry(attributes);
    if (!entry.empty()) {
        tourSites.emplace_back(title, std::string(entry));
    }
}
