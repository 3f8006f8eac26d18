#pragma once

#include "core/foundation/model/PlatformType.h"
#include "core/parse/host/AbstractBookStructHandler.h"
#include "core/parse/host/BookParseWorkHandler.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AppLogger;
class BookModel;
class ClientService;
class FileService;
class OPFService;
class XMLParser;
struct Book;

// The handler of EPUB books: finds the package through the container, reads
// it into the book model (content files, style sheets), runs the parse
// pipeline over the content files and builds the table of contents from the
// NCX; it also answers the metadata and cover requests of an import.
class EpubService : public AbstractBookStructHandler, public BookParseWorkHandler {
public:
    // The book, client and information text stay the caller's; information
    // may be null.
    EpubService(Book* book, ClientService* client, PlatformType platformType, std::string* information,
                bool debug);
    ~EpubService() override;
    EpubService(const EpubService&) = delete;
    EpubService& operator=(const EpubService&) = delete;

    // False only without a book. The book archive's entry table is read when
    // first needed and stays registered until clear.
    bool init() override;
    // 400 when no package is found, 401 when it cannot be read or names no
    // content file of the book (the cause in the information text), else the
    // pipeline's result; what the package lost (an XML error, spine entries
    // naming no file) then leads the information text. A first open whose
    // model is new takes the package summary a successful open of the same
    // book file saved beside the parse cache instead of reading the package
    // (PackageSummaryCache), and saves one after reading it.
    int readModel(long long position, bool firstOpen) override;
    // Sets the model's cancel flag; every loop of a running parse stops on it.
    void cancelReadModel() override;
    bool readMetainfo() override;
    // The cover image's path inside the book; empty when there is none.
    std::string coverImage() override;
    // Drops the archive's entry table and the book's model.
    void clear() override;
    // The table of contents from the package that readModel read.
    void makeCataogs(BookModel* model) override;
    void readCatalogs() override;
    const std::vector<std::uint64_t>* knownBlockSizes() const override;
    // A spine entry that is a picture, not a page, is read as a page that
    // shows it: a document made for it.
    const std::string* blockDocument(int block) const override;

    // The book's package file, or FileService::NO_FILE with the cause in
    // information (when not null).
    FileService opfFile(const FileService& bookFile, std::string* information) const;
    // The book archive of a file: for a package file the archive holding it,
    // otherwise the file itself; read as a zip archive either way.
    static FileService epubFile(const FileService& file);

    // The package read by readModel; null before.
    const OPFService* getOPFService() const { return opfService.get(); }

private:
    // Lets the reader stop at a cancel of the book's registered model (none is
    // made for it); the model returned keeps the flag alive during the read.
    std::shared_ptr<BookModel> watchCancel(XMLParser& reader) const;
    // Finds and reads the package; its path and what it lost into the arguments.
    int readPackage(std::string& packagePath, std::string& packageProblem);
    // Makes the pages of the content files that are pictures.
    void makePictureDocuments(const std::vector<std::string>& contentFiles);
    // The svg element of an SVG document and what follows it; empty when it
    // cannot be read or holds none.
    static std::string svgElement(const std::string& path);
    bool debug;
    AppLogger* logger;
    std::string* information;
    Book* book;
    // Made by readModel for the book's model.
    std::unique_ptr<OPFService> opfService;
    ClientService* client;
    // Handed on to the pipeline run.
    PlatformType platformType;
    // Set while readModel runs from a package summary, with its content file sizes.
    bool summarized = false;
    std::vector<std::uint64_t> summarizedSizes;
    // By block: the page made for a picture of the spine. Made before the
    // run, read by its threads.
    std::map<int, std::string> pictureDocuments;
};
