#pragma once

#include "core/parse/cache/PackageSummary.h"
#include "core/parse/epub/ManifestIdTable.h"
#include "core/parse/meta/OPFReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class AppLogger;
class BookModel;
class FileService;
class ZipEntryCache;
struct Catalog;
struct NavPoint;

// Reads an EPUB package for the parse: the manifest, the spine as the book
// model's content files, the guide, the tour and the NCX location; parses the
// manifest's style sheets into the model and builds the table of contents.
//
// Every reference of the package is percent-decoded and resolved against the
// package's folder; one that holds the archive delimiter, a backslash or a
// zero byte, starts with "/", or would leave the book is refused. Package
// data is kept as entry paths: paths relative to the chapter prefix, which
// for a book archive is the archive path and its delimiter.
class OPFService : public OPFReader {
public:
    // A (title, entry path) pair of the guide or the tour.
    using Reference = std::pair<std::string, std::string>;

    // The model is not owned and must outlive the service.
    explicit OPFService(BookModel* model);

    // Reads the package unless the model already lists content files (a model
    // kept in memory). 0, or 401 when the package cannot be read. The style
    // sheets it lists are parsed as content files link them.
    int loadHtml(const std::string& packagePath);
    // Takes what an earlier open read of the package at summary.packagePath
    // (PackageSummaryCache) in place of reading it: the model's content files
    // and style sheets, the package's folder and the table of contents entry.
    // The book's entry table is not read until the table of contents is.
    void adopt(const PackageSummary& summary);
    // One pass over the package document: 0, or 401 when it cannot be opened
    // or its head is not UTF-8. An XML error keeps what was read before it.
    int parseOPF(const FileService& packageFile);
    // What the last parseOPF could not read or left out, one line per cause
    // (also logged); empty when the package was read whole.
    const std::string& getReadProblem() const { return readProblem; }
    // Whether any content file of the model's list is a file of the book.
    bool namesAnyBookEntry() const;
    // Reads the table of contents and rebuilds it under root (the model's
    // catalog root) and the model's flat catalog list in play order: the
    // navigation document's, else the NCX's. Without either the catalog is
    // left as it is.
    void makeCatalogs(Catalog* root);
    // The reading half of makeCatalogs, which then only installs what it
    // read: touches no table of the model, so it may run while the passes do.
    void readCatalogs();

    // What the pipeline puts before every content-file name: the archive path
    // and its delimiter, or for a package file outside any archive its folder.
    const std::string& getChapterPrefix() const { return archiveRoot; }
    // The package file's folder with its trailing "/" (the archive path and
    // delimiter for a package at the archive's root).
    const std::string& getOpfDirectoryPrefix() const { return opfDirectoryPrefix; }
    // The NCX the spine names (else the manifest's first), as an entry path;
    // empty when none.
    const std::string& getNcxHref() const { return ncxHref; }
    // The manifest's navigation document, as an entry path; empty when none.
    const std::string& getNavHref() const { return navHref; }
    const std::vector<Reference>& getGuideReferences() const { return guideReferences; }
    const std::vector<Reference>& getTourSites() const { return tourSites; }
    // Whether the guide's cover reference names an image rather than a page.
    bool coverIsSingleImage() const;
    // The guide's cover is only recorded; nothing is added for it here.
    void addCoverImage() {}

    // The part of a path after its archive delimiter (the entry path inside
    // the archive), or the whole path outside any archive: the form of the
    // addresses the parse records.
    static std::string getCleanHtmlName(const std::string& path);

    // A package is plain markup, and read long before a book's first page.
    bool plainMarkupExpected() const override { return true; }
    void startElementHandler(const char* tag, const char** attributes) override;
    void endElementHandler(const char* tag) override;
    void characterDataHandler(const char* text, std::size_t length) override;

private:
    enum ReadState {
        ReadNothing = 0,
        ReadManifest = 1,
        ReadSpine = 2,
        ReadGuide = 3,
        ReadTour = 4,
    };

    struct Section {
        const char* element;
        void (OPFService::*read)(const char** attributes);
    };
    static const Section sections[];

    // The package's folder, archive root and entry table.
    void locatePackage(const std::string& packagePath);
    // The same without the entry table, which openEntries reads.
    void placePackage(const std::string& packagePath);
    void openEntries();
    void addReadProblem(const std::string& text);
    // The entry path of a decoded reference relative to folder, resolved in
    // resolved and viewed there; empty when refused.
    std::string_view resolve(const std::string& folder, std::string_view reference, std::string& resolved) const;
    // The entry path of the element's "href", valid until the next call;
    // empty when it has none or it is refused.
    std::string_view hrefEntry(const char** attributes);
    // Enters a section whose element is the one just started.
    void enterSection(ReadState state);
    bool isBookEntry(const std::string& entry) const;
    // A catalog link: the address of the file a decoded NCX src names, with
    // its fragment; "" when the src is refused. A src naming no file of the
    // book stands for the first content file whose path ends with it.
    std::string catalogLink(const std::string& ncxFolder, const std::string& src) const;

    // Fills the catalog nodes from a table of contents read from tocEntry.
    // Builds the table of contents from the NCX; false when there is none, it
    // cannot be read, or (unless evenEmpty) it has no entry.
    bool readNcx(bool evenEmpty);
    void buildCatalogs(const std::vector<NavPoint*>& top, const std::string& tocEntry);

    void startSpine(const char** attributes);
    void readItem(const char** attributes);
    void readItemref(const char** attributes);
    void readReference(const char** attributes);
    void readSite(const char** attributes);

    AppLogger* logger;
    BookModel* model;
    std::string archiveRoot;
    // The zip archive holding the package; empty for a package on disk.
    std::string archivePath;
    std::string opfDirectoryPrefix;
    // The model's content-file list, filled in place.
    std::vector<std::string>* htmlFileNames;
    ReadState readState = ReadNothing;
    // The depth of the element being read, and that of the section's own
    // element, whose end alone closes the section.
    int depth = 0;
    int sectionDepth = 0;
    // Reused for every tag and reference, so that none costs an allocation.
    std::string loweredTag;
    std::string decodedReference;
    std::string resolvedReference;
    // Inside the package's first dc:language, whose text is collected here.
    bool readingLanguage = false;
    std::string languageText;
    // The manifest's items with an id or a media type, in order. Only the
    // cover reference asks an item's media type, and only whether it names an
    // image: a long book's thousands of items keep no media type texts. Their
    // entry paths lie back to back in manifestPaths, not a string each.
    enum class MediaType : std::uint8_t { None, Image, Other };
    struct ManifestItem {
        std::uint32_t pathStart;
        std::uint32_t pathLength;
        MediaType mediaType;
    };
    std::vector<ManifestItem> manifest;
    std::string manifestPaths;
    std::string_view entryOf(const ManifestItem& item) const;
    // manifest id -> index in manifest; the first item of an id wins
    ManifestIdTable manifestIds;
    // The entry paths of the style sheets, in manifest order.
    std::vector<std::string> styleSheetEntries;
    std::string ncxHref;
    std::string navHref;
    // The manifest's first item of the NCX media type.
    std::string manifestNcx;
    // The table of contents readCatalogs made, in document order with each
    // entry's parent (-1 for the top level), and their order in play order.
    struct CatalogNode {
        std::unique_ptr<Catalog> catalog;
        Catalog* raw;
        int playOrder;
        int parent;
    };
    std::vector<CatalogNode> catalogNodes;
    std::vector<int> catalogPlayOrder;
    // Whether readCatalogs ran since the last install; false when it found no NCX.
    bool catalogsRead = false;
    bool catalogsFound = false;
    std::string coverReferenceType;
    // The media type of the cover reference's item, the first item of its
    // path that has one, names an image.
    bool coverMediaIsImage = false;
    std::vector<Reference> tourSites;
    std::vector<Reference> guideReferences;
    // The book archive's entry table; null for a package outside any archive.
    std::shared_ptr<const ZipEntryCache> entries;
    // Spine entries naming no file of the book (a missing file, or an href
    // with a fragment) are left out of the content files.
    int missingSpineEntries = 0;
    std::string readProblem;
};
