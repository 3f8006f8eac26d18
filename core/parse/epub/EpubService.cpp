#include "core/parse/epub/EpubService.h"

#include "core/foundation/io/DirectoryService.h"
#include "core/foundation/io/FileService.h"
#include "core/foundation/io/InputStream.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/text/StringService.h"
#include "core/foundation/xml/MiscUtil.h"
#include "core/foundation/zip/ZipArchiveFile.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/cache/PackageSummaryCache.h"
#include "core/parse/epub/ContainerFileReader.h"
#include "core/parse/epub/OPFService.h"
#include "core/parse/host/ClientService.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "core/parse/image/PathService.h"
#include "core/parse/meta/OEBCoverReader.h"
#include "core/parse/meta/OEBMetaInfoReader.h"
#include "core/parse/pipeline/BookParseWorkService.h"

#include <algorithm>
#include <vector>

namespace {

const char* const Tag = "EpubService";
const char* const PackageExtension = "opf";
const char* const ContainerEntry = "META-INF/container.xml";

} // namespace

EpubService::EpubService(Book* book, ClientService* client, PlatformType platformType, std::string* information,
                         bool debug)
    : debug(debug),
      logger(LogInstanceProducer::Instance()->create()),
      information(information),
      book(book),
      client(client),
      platformType(platformType)
{
}

EpubService::~EpubService() = default;

bool EpubService::init()
{
    if (!book) {
        logger->print(Tag, "book is null !!");
        return false;
    }
    // The entry table is read when first needed: an open that finds a
    // summary of the package reads it only after the first page.
    return true;
}

int EpubService::readModel(long long position, bool firstOpen)
{
    if (debug) {
        if (client && client->getReadAreaConfig()) {
            logger->print(Tag, "readModel readAreaConfig->wordSpace : ", client->getReadAreaConfig()->wordSpace);
        }
        logger->print(Tag, "readModel strNumber : " + std::to_string(position) +
                               (firstOpen ? " firstOpen" : " relayout"));
    }
    if (!book) {
        logger->print(Tag, "book is null !!");
        return ParseResult::InitError;
    }
    logger->print(Tag, "readModel path : " + book->path);
    BookModel* model = BookModel::getBookModel(book);
    if (!opfService) {
        opfService = std::make_unique<OPFService>(model);
    }
    // A first open of a book whose model is new takes the package summary an
    // earlier open saved, when it is of this very book file.
    const std::string cachePath = client ? client->getBookParseResultCachePath() : std::string();
    const bool packageKnown = !model->getHtmlFileNames()->empty();
    PackageSummary summary;
    summarized = firstOpen && !packageKnown && !cachePath.empty() &&
                 PackageSummaryCache(cachePath).load(book->path, summary);
    // Otherwise every entry read during this open (package, style sheets,
    // chapters, images, on both parse threads) goes through one opened archive file.
    std::shared_ptr<ZipArchiveFile> archive;
    std::string packageProblem;
    if (summarized) {
        logger->print(Tag, "package from the summary of an earlier open : " + summary.packagePath);
        opfService->adopt(summary);
        packageProblem = summary.readProblem;
        summarizedSizes = std::move(summary.blockSizes);
    } else {
        archive = ZipEntryCache::getZipEntryCache(book->path)->archiveFile();
        const int code = readPackage(summary.packagePath, packageProblem);
        if (code != ParseResult::Success) {
            return code;
        }
    }
    makePictureDocuments(*model->getHtmlFileNames());
    BookParseWorkService work(book, firstOpen, position, client, platformType, information, debug);
    const int code = work.readBook(opfService->getChapterPrefix(), this);
    // Saved only from a package read whole in this run: a model kept in
    // memory has no problem text of its own.
    if (code == ParseResult::Success && firstOpen && !summarized && !packageKnown && !cachePath.empty()) {
        summary.ncxHref = opfService->getNcxHref();
        summary.navHref = opfService->getNavHref();
        summary.readProblem = packageProblem;
        summary.language = model->getLanguage();
        summary.htmlFileNames = *model->getHtmlFileNames();
        {
            std::lock_guard<std::mutex> lock(model->getStyleLock());
            summary.styleSheetPaths = *model->getStyleSheetPaths();
        }
        summary.blockSizes = work.getBlockSizes();
        if (!PackageSummaryCache(cachePath).save(book->path, summary)) {
            logger->print(Tag, "package summary not saved");
        }
    }
    // The run's own cause first; what the package lost follows as a note.
    if (information && !packageProblem.empty()) {
        *information = information->empty() ? packageProblem : *information + "\n" + packageProblem;
    }
    return code;
}

int EpubService::readPackage(std::string& packagePath, std::string& packageProblem)
{
    const FileService packageFile = opfFile(FileService(book->path), information);
    if (packageFile.path() == FileService::NO_FILE.path()) {
        return ParseResult::NoPackage;
    }
    packagePath = packageFile.path();
    logger->print(Tag, "opf : " + packagePath);
    int code = opfService->loadHtml(packagePath);
    packageProblem = opfService->getReadProblem();
    // A package that yields no readable content file leaves nothing to show:
    // no parsed book, and a host that waits for the first page would wait for ever.
    if (code == ParseResult::Success && !opfService->namesAnyBookEntry()) {
        const std::string text = "no content file to read in the opf : " + packagePath;
        logger->print(Tag, text);
        packageProblem += packageProblem.empty() ? text : "\n" + text;
        code = ParseResult::PackageUnreadable;
    }
    if (code != ParseResult::Success) {
        if (information) {
            *information = packageProblem;
        }
        return code;
    }
    logger->print(Tag, "package loaded, chapter prefix : " + opfService->getChapterPrefix());
    return code;
}

const std::string* EpubService::blockDocument(int block) const
{
    const auto found = pictureDocuments.find(block);
    return found == pictureDocuments.end() ? nullptr : &found->second;
}

void EpubService::makePictureDocuments(const std::vector<std::string>& contentFiles)
{
    // Some makers (of comics, of scanned books) list the pictures themselves
    // in the spine; read as markup they would come out as pages of their
    // bytes. An SVG page has no body for its picture to show in.
    static const char* const pictureExtensions[] = {".jpg", ".jpeg", ".png", ".gif", ".bmp"};
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><body>";
    const std::string tail = "</body></html>\n";
    pictureDocuments.clear();
    for (std::size_t block = 0; block < contentFiles.size(); ++block) {
        const std::string& entry = contentFiles[block];
        const std::string name = entry.substr(entry.find_last_of('/') + 1);
        std::string lowered = name;
        StringService::asciiToLowerInline(lowered);
        if (StringService::stringEndsWith(lowered, ".svg")) {
            const std::string svg = svgElement(opfService->getChapterPrefix() + entry);
            if (!svg.empty()) {
                pictureDocuments[static_cast<int>(block)] = head + svg + tail;
            }
            continue;
        }
        const bool picture = std::any_of(std::begin(pictureExtensions), std::end(pictureExtensions),
                                         [&lowered](const char* extension) {
                                             return StringService::stringEndsWith(lowered, extension);
                                         });
        if (!picture) {
            continue;
        }
        // Named relative to itself: its own file name, as a reference that
        // the parser decodes and markup that it unescapes.
        std::string reference;
        for (const char c : name) {
            switch (c) {
            case '%': reference += "%25"; break;
            case '#': reference += "%23"; break;
            case '&': reference += "&amp;"; break;
            case '<': reference += "&lt;"; break;
            case '"': reference += "&quot;"; break;
            default: reference += c;
            }
        }
        pictureDocuments[static_cast<int>(block)] = head + "<img src=\"" + reference + "\"/>" + tail;
    }
}

std::string EpubService::svgElement(const std::string& path)
{
    // An SVG page is a picture's frame: far smaller than this.
    constexpr std::size_t MaxSvgBytes = 1024 * 1024;
    const std::unique_ptr<InputStream> stream = FileService(path).inputStream();
    if (!stream || !stream->open()) {
        return std::string();
    }
    std::string text;
    char buffer[16384];
    for (std::size_t got; text.size() <= MaxSvgBytes && (got = stream->read(buffer, sizeof buffer)) > 0;) {
        text.append(buffer, got);
    }
    stream->close();
    const std::size_t start = text.find("<svg");
    if (text.size() > MaxSvgBytes || start == std::string::npos) {
        return std::string();
    }
    // The document's own declaration and type stay out of the page's body.
    return text.substr(start);
}

const std::vector<std::uint64_t>* EpubService::knownBlockSizes() const
{
    return summarized ? &summarizedSizes : nullptr;
}

void EpubService::cancelReadModel()
{
    // Only a registered model can be parsing; none is made for the flag.
    if (const std::shared_ptr<BookModel> model = BookModel::findBookModel(book)) {
        model->setOver(true);
    }
}

bool EpubService::readMetainfo()
{
    if (!book || book->path.empty()) {
        logger->print(Tag, "book path is null !!");
        return false;
    }
    const FileService packageFile = opfFile(FileService(book->path), nullptr);
    if (packageFile.path() == FileService::NO_FILE.path()) {
        logger->print(Tag, "NO_FILE == fileService");
        return false;
    }
    OEBMetaInfoReader reader(book);
    const std::shared_ptr<BookModel> watched = watchCancel(reader);
    return reader.readMetainfo(packageFile);
}

std::string EpubService::coverImage()
{
    if (!book) {
        return std::string();
    }
    const FileService packageFile = opfFile(FileService(book->path), nullptr);
    if (packageFile.path() == FileService::NO_FILE.path()) {
        return std::string();
    }
    OEBCoverReader reader;
    const std::shared_ptr<BookModel> watched = watchCancel(reader);
    return reader.readCover(packageFile);
}

std::shared_ptr<BookModel> EpubService::watchCancel(XMLParser& reader) const
{
    std::shared_ptr<BookModel> model = book ? BookModel::findBookModel(book) : nullptr;
    reader.watchCancel(model ? model->overFlag() : nullptr);
    return model;
}

void EpubService::clear()
{
    if (!book) {
        return;
    }
    logger->print(Tag, "clear : " + book->path);
    logger->print(Tag, "clear bookId: " + book->bookId);
    // The package data points into the model that goes now.
    opfService.reset();
    ZipEntryCache::deleteZipEntryCache(book->path);
    BookModel::clearBookModel(book);
}

void EpubService::makeCataogs(BookModel* model)
{
    if (!opfService || !model) {
        logger->print(Tag, "makeCataogs without a package read");
        return;
    }
    opfService->makeCatalogs(model->getCatalogRoot());
}

void EpubService::readCatalogs()
{
    if (opfService) {
        opfService->readCatalogs();
    }
}

FileService EpubService::epubFile(const FileService& file)
{
    FileService archive = file.extension() == PackageExtension ? file.getContainerArchive() : file;
    archive.forceArchiveType(FileService::ZIP);
    return archive;
}

FileService EpubService::opfFile(const FileService& bookFile, std::string* information) const
{
    const auto fail = [this, information](const std::string& text) {
        logger->print(Tag, text);
        if (information) {
            *information = text;
        }
        return FileService::NO_FILE;
    };

    if (bookFile.extension() == PackageExtension) {
        logger->print(Tag, "parameter is opf !!");
        return bookFile;
    }
    FileService archive = bookFile;
    archive.forceArchiveType(FileService::ZIP);
    const std::unique_ptr<DirectoryService> directory = archive.directory(false);
    if (!directory) {
        return fail("d is zero ; d : " + bookFile.path() + " n : " + bookFile.name());
    }
    const std::string containerPath = directory->itemPath(ContainerEntry);
    const FileService container(containerPath);
    if (!container.exists()) {
        return fail("META-INF/container.xml is not exist !! path :" + containerPath + "\n filePath : " +
                    bookFile.path());
    }

    // Package paths come from the book: resolved inside the archive, or refused.
    const std::string archiveRoot = directory->path() + directory->delimiter();
    ContainerFileReader reader;
    const std::shared_ptr<BookModel> watched = watchCancel(reader);
    reader.readDocument(container);
    if (!reader.rootPath().empty()) {
        const std::string packagePath = PathService::replaceDirDotAndConcat(archiveRoot, reader.rootPath());
        // The path is a URL's: a maker may escape a space or a letter beyond ASCII.
        const std::string decodedPath =
            PathService::replaceDirDotAndConcat(archiveRoot, MiscUtil::decodeHtmlURL(reader.rootPath()));
        if (!packagePath.empty() && !FileService(packagePath).exists() && !decodedPath.empty() &&
            FileService(decodedPath).exists()) {
            return FileService(decodedPath);
        }
        if (!packagePath.empty()) {
            return FileService(packagePath);
        }
        logger->print(Tag, "rootPath refused : " + reader.rootPath());
    }

    logger->print(Tag, "rootPath : " + reader.rootPath());
    std::vector<std::string> names;
    directory->collectFiles(names, false);
    logger->print(Tag, "epub filecout : ", static_cast<int>(names.size()));
    if (names.empty()) {
        return fail("epub content is zero !!");
    }
    for (const std::string& name : names) {
        if (StringService::stringEndsWith(name, ".opf")) {
            const std::string packagePath = PathService::replaceDirDotAndConcat(archiveRoot, name);
            if (!packagePath.empty()) {
                return FileService(packagePath);
            }
        }
    }
    return fail("Can't find opf !!");
}
