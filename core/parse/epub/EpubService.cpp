#include "core/parse/epub/EpubService.h"

#include "core/foundation/io/DirectoryService.h"
#include "core/foundation/io/FileService.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/foundation/text/StringService.h"
#include "core/foundation/zip/ZipArchiveFile.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/epub/ContainerFileReader.h"
#include "core/parse/epub/OPFService.h"
#include "core/parse/host/ClientService.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "core/parse/image/PathService.h"
#include "core/parse/meta/OEBCoverReader.h"
#include "core/parse/meta/OEBMetaInfoReader.h"
#include "core/parse/pipeline/BookParseWorkService.h"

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
    // Always yields a table: an empty one for a file that is no readable zip
    // archive, which then fails the package search.
    ZipEntryCache::getZipEntryCache(book->path);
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
    // Every entry read during this open (package, style sheets, chapters,
    // images, on both parse threads) goes through one opened archive file.
    const std::shared_ptr<ZipArchiveFile> archive = ZipEntryCache::getZipEntryCache(book->path)->archiveFile();

    const FileService packageFile = opfFile(FileService(book->path), information);
    if (packageFile.path() == FileService::NO_FILE.path()) {
        return ParseResult::NoPackage;
    }
    logger->print(Tag, "opf : " + packageFile.path());
    if (!opfService) {
        opfService = std::make_unique<OPFService>(BookModel::getBookModel(book));
    }
    int code = opfService->loadHtml(packageFile.path());
    std::string packageProblem = opfService->getReadProblem();
    // A package that yields no readable content file leaves nothing to show:
    // no parsed book, and a host that waits for the first page would wait for ever.
    if (code == ParseResult::Success && !opfService->namesAnyBookEntry()) {
        const std::string text = "no content file to read in the opf : " + packageFile.path();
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
    BookParseWorkService work(book, firstOpen, position, client, platformType, information, debug);
    code = work.readBook(opfService->getChapterPrefix(), this);
    // The run's own cause first; what the package lost follows as a note.
    if (information && !packageProblem.empty()) {
        *information = information->empty() ? packageProblem : *information + "\n" + packageProblem;
    }
    return code;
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
