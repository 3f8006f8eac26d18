#pragma once

#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/host/BookParseWorkHandler.h"
#include "core/parse/host/ClientService.h"
#include "core/parse/host/FirstPageHold.h"
#include "core/parse/host/LocalService.h"
#include "core/parse/pipeline/BookParseWorkService.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/FakeLocalService.h"
#include "tests/support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

// A character no generated chapter holds unless asked to: the first time a
// pass measures it, the local service runs the client's trigger.
inline const std::string TriggerCharacter = "\xC3\xA9";  // é

// A local service with the fake host's widths (plus extraWidth, as another
// reading font would give) that runs a hook on the trigger.
class TriggerLocalService final : public LocalService {
public:
    explicit TriggerLocalService(std::function<void()> trigger, int extraWidth = 0)
        : trigger(std::move(trigger)), extraWidth(extraWidth)
    {
    }

    ReaderImageSizeHY* getImageSize(Book*, const std::string&, const std::string&) override
    {
        return new ReaderImageSizeHY(0, 0);
    }
    int measureText(int fontSize, const std::string& text) override
    {
        if (trigger && text.find(TriggerCharacter) != std::string::npos) {
            trigger();
        }
        return FakeLocalService::widthOf(fontSize, text) + extraWidth;
    }
    int getTextSizeByType(TextType) override { return 20; }

private:
    std::function<void()> trigger;
    int extraWidth;
};

// The fake host, plus a look at the model when finishPart comes (which blocks
// the passes have started by then), nextPageReady counted with a hook, and a
// trigger for the local services.
class ObservingClient final : public ClientService {
public:
    ObservingClient(const Book& book, const std::string& cacheFolder) : fake(book, cacheFolder) {}

    void finishPart(PageIndexHandle* handle) override
    {
        if (model) {
            std::lock_guard<std::mutex> lock(model->getTableLock());
            startedAtFinishPart.clear();
            for (const auto& [block, pages] : *model->getBlockPageIndexMap()) {
                if (!pages.empty()) {
                    startedAtFinishPart.push_back(block);
                }
            }
            const int block = handle->blockIndex;
            readableAtFinishPart = (*model->getBlockDataLengthTable())[block] > 0 ||
                                   (*model->getBlockDataWrittenTable())[block] > 0;
        }
        if (onFinishPart) {
            onFinishPart();
        }
        fake.finishPart(handle);
    }
    void holdFirstPage(std::shared_ptr<FirstPageHold> hold) override
    {
        if (onHold) {
            onHold(std::move(hold));
        }
    }
    void nextPageReady() override
    {
        ++nextPageReadyCalls;
        if (onNextPageReady) {
            onNextPageReady();
        }
    }
    void finishAll(bool firstOpen) override { fake.finishAll(firstOpen); }
    void catalogReady() override
    {
        ++catalogReadyCalls;
        if (onCatalogReady) {
            onCatalogReady();
        }
    }
    std::string getCachePath() override { return fake.getCachePath(); }
    std::string getBookParseResultCachePath() override { return fake.getBookParseResultCachePath(); }
    std::string getDataPath(const std::string& prefix) override
    {
        return dataFolder.empty() ? fake.getDataPath(prefix) : dataFolder + "/" + prefix + "book.cache";
    }
    LocalService* createLocalService() override
    {
        if (withoutLocalService) {
            return nullptr;
        }
        const int serial = servicesMade++;
        return new TriggerLocalService(
            [this, serial] {
                if (trigger) {
                    trigger();
                }
                if (triggerOf) {
                    triggerOf(serial);
                }
            },
            extraWidth);
    }
    ReadAreaConfig* getReadAreaConfig() override { return withoutArea ? nullptr : fake.getReadAreaConfig(); }
    std::string getMD5(const std::string& path) override { return fake.getMD5(path); }
    void setAsynchronous(bool asynchronous) override { fake.setAsynchronous(asynchronous); }
    Times* getTimes() override { return fake.getTimes(); }

    FakeClientService fake;
    // Set before a run: the model whose page maps finishPart looks at.
    BookModel* model = nullptr;
    // Blocks whose page map had entries when finishPart came.
    std::vector<int> startedAtFinishPart;
    // Whether the reported page's block data could be read then.
    bool readableAtFinishPart = false;
    bool pagedAtFinishPart(int block) const
    {
        return std::find(startedAtFinishPart.begin(), startedAtFinishPart.end(), block) !=
               startedAtFinishPart.end();
    }
    std::function<void()> onFinishPart;
    // Given the run's hold on its later work; without it the hold goes at once.
    std::function<void(std::shared_ptr<FirstPageHold>)> onHold;
    std::atomic<int> nextPageReadyCalls{0};
    std::function<void()> onNextPageReady;
    std::atomic<int> catalogReadyCalls{0};
    std::function<void()> onCatalogReady;
    std::function<void()> trigger;
    // The same, told which local service met the trigger: they are numbered
    // from 0 as they are made (a run makes its forward pass's first).
    std::function<void(int service)> triggerOf;
    std::atomic<int> servicesMade{0};
    // Added to every width measured, as a wider reading font.
    int extraWidth = 0;
    // When set, block data files go into this folder instead.
    std::string dataFolder;
    // A host that breaks its promises.
    bool withoutArea = false;
    bool withoutLocalService = false;
};

// A thread starter that starts nothing.
inline int refuseThreads(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
{
    return EAGAIN;
}

// Builds the table of contents and prepares styles: records the calls.
class RecordingWorkHandler final : public BookParseWorkHandler {
public:
    void makeCataogs(BookModel*) override { ++calls; }
    // Told of every block a pass begins, on the pass's thread.
    const std::string* blockDocument(int block) const override
    {
        if (onBlock) {
            onBlock(block);
        }
        return nullptr;
    }
    std::function<void(int block)> onBlock;
    void readCatalogs() override
    {
        ++readCalls;
        if (readFailure) {
            throw std::runtime_error("the catalog could not be read");
        }
    }
    int calls = 0;
    std::atomic<int> readCalls{0};
    bool readFailure = false;
};

// A book of generated XHTML chapters, parsed by BookParseWorkService directly
// (the content-file list is put into the model as a book handler does).
class PipelineBook {
public:
    // Chapter n holds paragraphs(n) paragraphs of 60 ASCII characters; with the
    // fake host's area about 26 of them fill a page.
    explicit PipelineBook(int blocks, std::function<int(int)> paragraphs = defaultParagraphs)
    {
        static std::atomic<int> serial{0};
        book.bookId = "pipeline-" + std::to_string(serial++);
        book.path = folder.file(book.bookId + ".epub");
        book.bookType = Book::EpubType;
        std::filesystem::create_directories(folder.file("cache"));
        client = std::make_unique<ObservingClient>(book, folder.file("cache"));
        prefix = folder.file("text") + "/";
        for (int n = 0; n < blocks; ++n) {
            names.push_back("c" + std::to_string(n) + ".xhtml");
            writeChapter(n, paragraphs(n));
        }
        setContent(names);
    }
    ~PipelineBook() { BookModel::clearBookModel(&book); }

    static int defaultParagraphs(int block) { return 20 + 17 * (block % 4); }

    // Chapter n's file with count paragraphs; extra goes into the middle one.
    void writeChapter(int n, int count, const std::string& extra = std::string())
    {
        std::string body;
        for (int p = 0; p < count; ++p) {
            body += "<p id=\"p" + std::to_string(p) + "\">Chapter " + std::to_string(n) + " paragraph " +
                    std::to_string(p) + " holds some text for the rows.";
            if (p == count / 2) {
                body += extra;
            }
            body += "</p>\n";
        }
        folder.write("text/c" + std::to_string(n) + ".xhtml",
                     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\">"
                     "<head><title>c</title></head><body>\n" +
                         body + "</body></html>\n");
    }
    void setContent(const std::vector<std::string>& files) { *model()->getHtmlFileNames() = files; }

    BookModel* model() { return BookModel::getBookModel(&book); }
    // Closes the book (its model goes, the files stay) and opens it again: the
    // content-file list is put into a new model.
    void reopen()
    {
        BookModel::clearBookModel(&book);
        setContent(names);
    }

    int run(long long position, bool firstOpen, BookParseWorkService::ThreadStarter starter = nullptr,
            PlatformType platform = Mac)
    {
        information.clear();
        client->model = model();
        BookParseWorkService work(&book, firstOpen, position, client.get(), platform, &information, false);
        if (starter) {
            work.setThreadStarter(starter);
        }
        work.setParseThreads(parseThreads);
        return work.readBook(prefix, &handler);
    }

    // The page count recorded for a block; -1 without one.
    int pageCount(int block)
    {
        std::lock_guard<std::mutex> lock(model()->getTableLock());
        const BookModel::PageMap& pages = (*model()->getBlockPageIndexMap())[block];
        auto count = pages.find(BookModel::BlockTotalPageCount);
        return count == pages.end() ? -1 : count->second.getBlockIndex();
    }
    // The start position number of a page.
    long long pageStart(int block, int page)
    {
        std::lock_guard<std::mutex> lock(model()->getTableLock());
        return (*model()->getBlockPageIndexMap())[block].at(page).getCurrentNumber();
    }
    std::string dataPath(const std::string& prefix) { return client->getDataPath(prefix); }
    std::string cachePath() { return client->getBookParseResultCachePath(); }

    TempDir folder;
    Book book;
    std::unique_ptr<ObservingClient> client;
    RecordingWorkHandler handler;
    std::string prefix;
    std::vector<std::string> names;
    std::string information;
    // The most threads a run from block 0 parses on; 1 for one pass.
    int parseThreads = 2;
};
