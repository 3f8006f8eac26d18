#include "core/parse/pipeline/BookParseWorkService.h"

#include "core/foundation/css/TextStyle.h"
#include "core/foundation/io/FSManager.h"
#include "core/foundation/io/FileService.h"
#include "core/foundation/log/LogInstanceProducer.h"
#include "core/foundation/model/Book.h"
#include "core/foundation/model/Position.h"
#include "core/foundation/zip/ZipEntryCache.h"
#include "core/parse/cache/BookDataCacheService.h"
#include "core/parse/cache/ResumePointCache.h"
#include "core/parse/host/BookParseWorkHandler.h"
#include "core/parse/host/ClientService.h"
#include "core/parse/host/FirstPageHold.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/page/BookReader.h"
#include "core/parse/page/PageService.h"
#include "core/parse/pipeline/ParseSegmentPlan.h"
#include "core/parse/pipeline/ParseThreadPool.h"
#include "core/parse/xhtml/XHTMLParser.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <unordered_set>

const std::string BookParseWorkService::PrefixA = "a_";
const std::string BookParseWorkService::PrefixB = "b_";
std::atomic<int> BookParseWorkService::defaultThreads{0};

namespace {

// Read problems kept per pass for the information text; more are only counted.
constexpr int MaxReadProblems = 10;

void appendLine(std::string& text, const std::string& line)
{
    if (!text.empty()) {
        text += '\n';
    }
    text += line;
}

// A pass's information text tells of the first few blocks read with problems
// and counts the others.
void noteReadProblem(std::string& text, int& problems, const std::string& problem)
{
    if (!problem.empty() && ++problems <= MaxReadProblems) {
        appendLine(text, problem);
    }
}

void endReadProblems(std::string& text, int problems)
{
    if (problems > MaxReadProblems) {
        appendLine(text, std::to_string(problems - MaxReadProblems) + " more files read with problems");
    }
}

} // namespace

BookParseWorkService::BookParseWorkService(Book* book, bool firstOpen, long long position, ClientService* client,
                                           PlatformType platformType, std::string* information, bool debug)
    : debug(debug),
      information(information),
      logger(LogInstanceProducer::Instance()->create()),
      book(book),
      firstOpen(firstOpen),
      position(position),
      client(client),
      platformType(platformType),
      pool(&ParseThreadPool::shared()),
      parseThreads(defaultParseThreads())
{
}

BookParseWorkService::~BookParseWorkService() = default;

int BookParseWorkService::defaultParseThreads()
{
    const int threads = defaultThreads.load();
    // Asked once: the system reads a file for it on every call.
    static const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    return threads > 0 ? threads : cores;
}

void BookParseWorkService::setThreadStarter(ThreadStarter starter)
{
    ownPool = std::make_unique<ParseThreadPool>(starter);
    pool = ownPool.get();
}

void BookParseWorkService::setInformation(const std::string& text)
{
    if (information) {
        *information = text;
    }
}

std::vector<std::string> BookParseWorkService::dataFilePaths() const
{
    return {client->getDataPath(PrefixA), client->getDataPath(PrefixB)};
}

int BookParseWorkService::readBook(const std::string& prefix, BookParseWorkHandler* workHandler)
{
    handler = workHandler;
    chapterPrefix = prefix;
    const ReadAreaConfig* area = book && client ? client->getReadAreaConfig() : nullptr;
    if (!area) {
        logger->print(tag, "no book, client or reading area");
        setInformation("Init error !!");
        return ParseResult::InitError;
    }
    readArea = *area;
    logger->print(tag, std::string("bookType: ") + (book->bookType == Book::EpubType ? " Epub" : "Txt"));
    if (debug) {
        logger->print(tag, "BookParseWorkService::readBook strNumber : " + std::to_string(position));
    }
    // The cancel flag is not cleared here: BookDataService::parse drops a stale
    // one when the run begins, and one set since then is this run's.
    model = BookModel::getBookModel(book);

    Position start;
    start.fromNumber(position);
    if (position < 0 || start.getBlockIndex() >= model->getBlockCount()) {
        position = 0;
        start.fromNumber(0);
    }
    const int startBlock = start.getBlockIndex();

    if (!withinBudget()) {
        return ParseResult::BlockFailed;
    }
    // A re-layout from inside a block keeps the reader's text where it was.
    if (!firstOpen) {
        const Position anchor = shownPageStart(start);
        if (anchor.getParagraphIndex() > 0 || anchor.getElementIndex() > 0) {
            anchorAt(anchor);
        }
    }
    // The threads the book is worth when they wait in the pool.
    int threadsWorth = 1;
    if (startBlock == 0 && anchorBlock < 0) {
        ParseSegmentPlan::Division division = ParseSegmentPlan::divide(blockSizes, parseThreads, pool->waiting());
        segmentThreads = division.threads;
        segmentStarts = std::move(division.starts);
        threadsWorth = division.threadsWhenWaiting;
    }
    int code = loadCache(startBlock);
    if (code != ParseResult::Success) {
        return code;
    }
    code = startParse(startBlock);
    if (code == ParseResult::Success) {
        saveCache();
        saveLayout();
        saveResumePoints();
    }
    // The next book of this size opened finds its threads waiting.
    pool->keep(threadsWorth - 1);
    return code;
}

bool BookParseWorkService::withinBudget()
{
    budget = std::max(BudgetFloor, BudgetPerBookByte * FileService(book->path).size());
    spent = 0;
    // Sizes as the handler knows them from an earlier open, else of the
    // book's entries from the archive's entry table (checked against what
    // deflate can give) and of other files from the file system; the passes
    // count what they really parse as well.
    const std::vector<std::uint64_t>* known = handler != nullptr ? handler->knownBlockSizes() : nullptr;
    if (known != nullptr && known->size() != static_cast<std::size_t>(model->getBlockCount())) {
        known = nullptr;
    }
    std::shared_ptr<const ZipEntryCache> table;
    std::string entryStart;
    if (book->bookType == Book::EpubType && known == nullptr) {
        table = ZipEntryCache::getZipEntryCache(book->path);
        entryStart = book->path + FSManager::Instance()->fileNameDelimiter();
    }
    const auto entrySize = [&table](const std::string& entry) -> std::uint64_t {
        const ZipHeader* header = table->getDirectoryHeader(entry);
        return header != nullptr ? header->uncompressedSize : 0;
    };
    std::uint64_t needed = 0;
    blockSizes.clear();
    blockSizes.reserve(static_cast<std::size_t>(model->getBlockCount()));
    for (const std::string& name : *model->getHtmlFileNames()) {
        std::uint64_t size = 0;
        // Known sizes first: a handler may make a block's document only
        // when it is asked for.
        const std::string* document = known != nullptr || handler == nullptr
                                          ? nullptr
                                          : handler->blockDocument(static_cast<int>(blockSizes.size()));
        if (known != nullptr) {
            size = (*known)[blockSizes.size()];
        } else if (document != nullptr) {
            size = document->size();
        } else if (table && chapterPrefix == entryStart) {
            // The usual book: its names are entry names, asked without a copy.
            size = entrySize(name);
        } else if (const std::string path = chapterPrefix + name;
                   table && path.compare(0, entryStart.size(), entryStart) == 0) {
            size = entrySize(path.substr(entryStart.size()));
        } else {
            size = FileService(path).size();
        }
        blockSizes.push_back(size);
        needed += std::max(MinBlockCost, size);
    }
    if (needed <= budget) {
        return true;
    }
    const std::string cause = "book too large to parse : its " + std::to_string(model->getBlockCount()) +
                              " content files hold " + std::to_string(needed) + " bytes, over the " +
                              std::to_string(budget) + " a book of its size may take";
    logger->print(tag, cause);
    setInformation(cause);
    return false;
}

int BookParseWorkService::loadCache(int startBlock)
{
    if (!firstOpen) {
        // A re-layout reuses the block data and the tables already in the model.
        isSaveData = false;
        initData(startBlock);
        return ParseResult::Success;
    }
    dataCache = std::make_unique<BookDataCacheService>(book, client->getBookParseResultCachePath(), dataFilePaths());
    BookDataCacheService& cache = *dataCache;
    const long long info = cache.cacheInfo();
    const int state = BookDataCacheService::getState(info);
    if (debug) {
        logger->print(tag, "cacheFilePath : " + client->getBookParseResultCachePath());
        logger->print(tag, "OEBBookReader::cacheType : " +
                               BookDataCacheService::getStrCacheType(static_cast<BookDataCacheService::CacheType>(state)));
    }
    bool load = false;
    if (state == BookDataCacheService::CacheMemory) {
        isSaveData = false;
    } else if (state == BookDataCacheService::CacheFile &&
               BookDataCacheService::getVersion(info) == BookModel::Version) {
        isSaveData = false;
        load = true;
    } else {
        logger->print(tag, "this->isSaveData == true ");
        if (!startAfresh(cache)) {
            return ParseResult::BlockFailed;
        }
    }
    // Checked first: with a layout, each block's tables are made as its
    // part is filled in.
    if (!isSaveData) {
        layoutLoaded = loadLayout();
    }
    initData(startBlock);
    if (load && !cache.loadTables()) {
        logger->print(tag, "cache not loaded, parsing afresh");
        layoutLoaded = false;
        layout.reset();
        if (!startAfresh(cache)) {
            return ParseResult::BlockFailed;
        }
        initData(startBlock);
        load = false;
    }
    // With a layout, the paragraphs are filled in block by block with its
    // pages; the passes go through every block.
    if (!load || !layoutLoaded) {
        if (load) {
            cache.loadParagraphs(0, model->getBlockCount() - 1);
        }
        dataCache.reset();
    }
    return ParseResult::Success;
}

bool BookParseWorkService::startAfresh(BookDataCacheService& cache)
{
    // New block data is appended: nothing of an old file may stay in front of it.
    if (!cache.removeStaleFiles()) {
        setInformation("cannot remove the old parse files of the book");
        return false;
    }
    // Its addresses would not hold for the new block data; its key says so too.
    BookLayoutCacheService(model, client->getBookParseResultCachePath()).remove();
    isSaveData = true;
    return true;
}

void BookParseWorkService::initData(int startBlock)
{
    const int blockCount = model->getBlockCount();
    std::string pathA;
    std::string pathB;
    if (isSaveData) {
        pathA = client->getDataPath(PrefixA);
        pathB = client->getDataPath(PrefixB);
    }
    // Queries may read these tables while a re-layout starts.
    std::lock_guard<std::mutex> lock(model->getTableLock());
    // No page of the layout this run replaces stays: a query finds a block's
    // pages once this run paginates them (the anchored block's from the
    // anchor on, and none before page 0 until the backward pass has
    // paginated up to it), and the book's numbers, and the pages the
    // anchors of the layout before name, once the run has laid out the
    // whole book.
    model->getBlockHeadMap()->clear();
    model->getPaginatingBlocks()->clear();
    for (auto& [block, pages] : *model->getBlockPageIndexMap()) {
        pages.clear();
    }
    if (anchorBlock >= 0) {
        (*model->getBlockHeadMap())[anchorBlock].pending = true;
    }
    model->setTotalPageCount(0);
    model->setEarlierAnchors(!model->getAddressPageIndexMap()->empty());
    // Every run parses every block again and lists each image anew.
    model->getImageBlockIndexVector()->clear();
    model->getImageBlockIndexPositionVector()->clear();
    model->getImageBlockIndexVector2()->clear();
    model->getImageBlockIndexPositionVector2()->clear();
    blockRecords.assign(static_cast<std::size_t>(blockCount), BookLayoutCacheService::BlockRecords());
    for (int n = 0; n < blockCount; ++n) {
        if (isSaveData) {
            // This run writes the block, so it names the file this run writes it to.
            // Segments after the second write temporary files that join "b_"
            // after the passes; naming "b_" now is safe, as their blocks'
            // lengths stay 0 until then and a block without a length is not
            // read from any file.
            const bool second = segmented() ? n >= segmentStarts[1] : n < startBlock;
            (*model->getBlockIndexDataFileMap())[n] = second ? pathB : pathA;
        }
        if (!layoutLoaded) {
            model->prepareBlock(n);
        }
    }
}

int BookParseWorkService::startParse(int startBlock)
{
    // The host is told what a parse from this block would tell it.
    if (startBlock != 0 || anchorBlock >= 0) {
        client->setAsynchronous(true);
    }
    if (layoutLoaded && !reportFromLayout(startBlock)) {
        dropLayout(startBlock);
    }
    if (!layoutLoaded) {
        const int code = startBlock != 0 || anchorBlock >= 0 ? startThread(startBlock)
                         : segmented()   ? startSegments()
                                         : beginForwardAll();
        if (code != ParseResult::Success) {
            return code;
        }
    }
    if (isCancelled()) {
        return ParseResult::Cancelled;
    }
    if (catalogFailure) {
        std::rethrow_exception(catalogFailure);
    }
    if (firstOpen && handler && !catalogInstalled) {
        handler->makeCataogs(model);
    }
    if (isCancelled()) {
        return ParseResult::Cancelled;
    }
    combineAddressPageIndex(startBlock);
    if (isCancelled()) {
        return ParseResult::Cancelled;
    }
    makePageIndex();
    if (!partReported) {
        reportPageWithoutPass();
    }
    client->finishAll(firstOpen);
    return ParseResult::Success;
}

BookParseWorkService::Parameter BookParseWorkService::makeParameter(bool forward, int startBlock,
                                                                    const std::string& prefix, bool withLocalService)
{
    Parameter parameter;
    parameter.debug = debug;
    parameter.platformType = platformType;
    parameter.forward = forward;
    if (withLocalService) {
        parameter.localService.reset(client->createLocalService());
    }
    parameter.dataFilePath = client->getDataPath(prefix);
    parameter.area = &readArea;
    parameter.startBlock = startBlock;
    parameter.position = position;
    parameter.chapterPrefix = chapterPrefix;
    parameter.documents = handler;
    parameter.isSaveData = isSaveData;
    parameter.reports = forward;
    parameter.addresses = forward ? model->getAddressPageIndexMap() : model->getAddressPageIndexMap2();
    parameter.images = forward ? model->getImageBlockIndexVector() : model->getImageBlockIndexVector2();
    parameter.imagePositions =
        forward ? model->getImageBlockIndexPositionVector() : model->getImageBlockIndexPositionVector2();
    parameter.model = model;
    parameter.client = client;
    parameter.logger = LogInstanceProducer::Instance()->create();
    parameter.budget = budget;
    parameter.spent = &spent;
    // A re-layout from inside a block saves no layout.
    parameter.records = anchorBlock < 0 ? &blockRecords : nullptr;
    parameter.anchorBlock = anchorBlock;
    parameter.anchor = anchorPosition;
    parameter.resume = resumePoint ? &*resumePoint : nullptr;
    parameter.pointsNoted = &pointsNoted;
    // A run that fell back from its layout has shown the reader's page already.
    parameter.reported = partReported;
    return parameter;
}

int BookParseWorkService::beginForwardAll()
{
    Parameter forward = makeParameter(true, 0, PrefixA);
    // A thread that waits in the pool reads the table of contents while the
    // pass runs; without one it is read after the pass.
    ParseThreadPool::Group aside;
    if (firstOpen && handler) {
        pool->runOnWaiting(aside, [this] { keepFailure([this] { installCatalog(); }, catalogFailure); });
    }
    runPass(forward);
    aside.wait();
    partReported = forward.reported;
    if (!forward.information.empty()) {
        setInformation(forward.information);
    }
    // A cancel can make a block stop early; the host asked for it, so it is
    // not reported as a failure.
    if (isCancelled()) {
        return ParseResult::Cancelled;
    }
    return forward.success ? ParseResult::Success : ParseResult::BlockFailed;
}

int BookParseWorkService::startThread(int startBlock)
{
    Parameter forward = makeParameter(true, startBlock, PrefixA);
    Parameter backward = makeParameter(false, startBlock, PrefixB);

    ParseThreadPool::Group passes;
    int error = pool->run(passes, [&forward] { runPass(forward); });
    if (error != 0) {
        logger->print(tag, std::string("cannot start the forward parse thread : ") + std::strerror(error));
        setInformation(std::string("cannot start a parse thread : ") + std::strerror(error));
        return ParseResult::ThreadFailed;
    }
    error = pool->run(passes, [&backward] { runPass(backward); });
    const bool backwardStarted = error == 0;
    if (!backwardStarted) {
        logger->print(tag, std::string("cannot start the backward parse thread : ") + std::strerror(error));
    }
    if (firstOpen && handler) {
        // This thread only waits for the passes.
        keepFailure([this] { installCatalog(); }, catalogFailure);
    }
    passes.wait();
    partReported = forward.reported;
    anchoredAddresses = std::move(forward.anchoredAddresses);
    logger->print(tag, "testStyle xigou : ", TextStyle::xgIndex.load());
    logger->print(tag, "testStyle gouzao : ", TextStyle::gzIndex.load());

    if (!backwardStarted) {
        setInformation(std::string("cannot start a parse thread : ") + std::strerror(error));
        return ParseResult::ThreadFailed;
    }
    std::string text = forward.information;
    if (!backward.information.empty()) {
        appendLine(text, backward.information);
    }
    if (!text.empty()) {
        setInformation(text);
    }
    if (isCancelled()) {
        return ParseResult::Cancelled;
    }
    if (!forward.success || !backward.success) {
        return ParseResult::BlockFailed;
    }
    return ParseResult::Success;
}

int BookParseWorkService::startSegments()
{
    ParseSegmentPlan plan(segmentStarts, model->getBlockCount(), client->getDataPath(PrefixB));
    const int segments = plan.count();
    const std::string pathA = client->getDataPath(PrefixA);
    logger->print(tag, "parsing from block 0 in " + std::to_string(segments) + " segments on " +
                           std::to_string(segmentThreads) + " threads");
    // The later segments' anchors and images wait apart: joined in block
    // order after the join, they come out as one pass lists them.
    struct Lists {
        BookModel::AddressMap addresses;
        std::vector<long long> images;
        std::vector<long long> imagePositions;
    };
    std::vector<Lists> lists(static_cast<std::size_t>(segments));
    // Each segment counts its own spending and, from the second on, the
    // earlier ones' too, so that it stops once one pass surely would.
    std::vector<std::atomic<std::uint64_t>> spending(static_cast<std::size_t>(segments));
    std::vector<Progress> progress(static_cast<std::size_t>(segments));
    blockCosts.assign(static_cast<std::size_t>(model->getBlockCount()), 0);
    std::vector<Parameter> passes;
    passes.reserve(static_cast<std::size_t>(segments));
    for (int segment = 0; segment < segments; ++segment) {
        const std::size_t own = static_cast<std::size_t>(segment);
        // A later segment's local service is made once block 0 is parsed.
        Parameter pass = makeParameter(true, plan.first(segment), PrefixA, segment == 0);
        pass.dataFilePath = plan.dataPath(segment, pathA);
        pass.lastBlock = plan.last(segment);
        pass.reports = segment == 0;
        pass.blockAddresses = plan.addressTable(segment);
        pass.blockLengths = plan.lengthTable(segment);
        spending[own] = 0;
        pass.spent = &spending[own];
        for (std::size_t before = 0; before < own; ++before) {
            pass.spentBefore.push_back(&spending[before]);
        }
        pass.costs = &blockCosts;
        if (segment > 0) {
            pass.addresses = &lists[own].addresses;
            pass.images = &lists[own].images;
            pass.imagePositions = &lists[own].imagePositions;
            progress[own].first = plan.first(segment);
            progress[own].next = plan.first(segment);
            pass.progress = &progress[own];
        }
        passes.push_back(std::move(pass));
    }
    for (int segment = 1; segment < segments; ++segment) {
        passes.front().following.push_back(&progress[static_cast<std::size_t>(segment)]);
    }
    if (isSaveData) {
        passes.front().readableUpTo = plan.last(1);
    }
    const int recorded = parseSegments(passes, progress, plan);

    std::string text;
    int reached = 0;
    bool failed = composeSegmentOutcome(passes, plan, text, reached);
    if (isSaveData) {
        const bool published = publishSegments(plan, passes, text);
        failed = !published || failed;
        // A reader's page in a later segment shows once its data is in "b_".
        Parameter& first = passes.front();
        if (published && first.success && !first.reported && !isCancelled()) {
            first.readableUpTo = std::numeric_limits<int>::max();
            try {
                locateInFollowingBlocks(first, false);
            } catch (const std::exception& error) {
                failPass(first, error.what());
            }
            partReported = first.reported;
        }
    }
    BookLayoutCacheService::recordForward(*model, recorded, reached - 1, blockRecords);
    if (!text.empty()) {
        setInformation(text);
    }
    if (isCancelled()) {
        return ParseResult::Cancelled;
    }
    return failed ? ParseResult::BlockFailed : ParseResult::Success;
}

int BookParseWorkService::parseSegments(std::vector<Parameter>& passes, std::vector<Progress>& progress,
                                        ParseSegmentPlan& plan)
{
    const int segments = static_cast<int>(passes.size());
    Parameter& first = passes.front();
    SegmentQueue queue;
    queue.order = plan.takingOrder(blockSizes);
    queue.passes = &passes;
    queue.progress = &progress;
    queue.plan = first.isSaveData ? &plan : nullptr;
    queue.states.assign(passes.size(), SegmentQueue::Running);
    if (firstOpen && handler) {
        // The table of contents needs nothing the passes make: a thread
        // reads and installs it while the others parse.
        queue.sideTask = [this] { keepFailure([this] { installCatalog(); }, catalogFailure); };
    }
    const auto makeLocalServices = [&] {
        for (int segment = 1; segment < segments; ++segment) {
            passes[static_cast<std::size_t>(segment)].localService.reset(client->createLocalService());
        }
    };
    // The other threads take no segment before the reader's first page is
    // up: its preparation and paint, on the host's threads, would wait for a
    // core behind them. The hold goes to the host with the page.
    const auto gate = std::make_shared<SegmentGate>();
    queue.gate = gate.get();
    if (segmentThreads > 1) {
        first.hold = std::make_shared<FirstPageHold>([gate] { gate->open(); });
    }
    // Threads that wait in the pool are woken at once: they cost only their
    // wake-up, and one reads the table of contents beside block 0. Threads
    // the pool has yet to start come once block 0 is parsed, so that
    // starting them holds up nothing of the reader's first page; one is
    // asked for from here and asks for the others.
    ParseThreadPool::Group threads;
    // Opened before the threads are waited for, however this frame is left.
    struct GateOpener {
        SegmentGate& gate;
        ~GateOpener() { gate.open(); }
    } opener{*gate};
    int woken = 0;
    if (segmentThreads > 1 && pool->waiting() > 0) {
        makeLocalServices();
        woken = wakeWaiting(threads, queue, segmentThreads - 1);
    }
    bool asked = false;
    first.afterFirstBlock = [&] {
        asked = true;
        if (woken == 0) {
            makeLocalServices();
        }
        if (segmentThreads - 1 > woken) {
            askForThreads(threads, queue, segmentThreads - 1 - woken);
        }
    };
    runPass(first);
    if (!first.reported) {
        // No page to wait for: the reader's page, if any, lies in the later
        // segments, which the threads parse now.
        first.hold.reset();
        gate->open();
    }
    if (first.success && !first.reported && !isCancelled()) {
        // The reader's page lies in a later segment: the rest is taken in
        // the book's order, and the page is reported once the blocks up to
        // it are parsed, not after every segment this thread takes.
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            std::sort(queue.order.begin() + static_cast<std::ptrdiff_t>(queue.next), queue.order.end());
        }
        queue.locating = true;
    }
    // One pass would not go on past a block 0 it could not parse: no
    // segment is taken any more, and what the woken threads parse is left
    // out of the outcome. Otherwise this thread takes segments too, all of
    // them when no thread came.
    if (asked) {
        takeSegments(queue, false);
    } else {
        closeQueue(queue);
    }
    if (queue.locating) {
        // The threads still parsing look no more once this one has looked:
        // it holds the outcome.
        std::lock_guard<std::mutex> locating(queue.locateMutex);
        queue.locating = false;
        if (!first.reported && !isCancelled()) {
            try {
                locateInFollowingBlocks(first);
            } catch (const std::exception& error) {
                failPass(first, error.what());
            }
        }
    }
    // No segment is left to take: a host still holding the page holds no thread.
    gate->open();
    // While the last segments are parsed, the anchors of those done go to
    // the forward table.
    const int recorded = first.success ? recordDoneSegments(passes, progress, plan) : plan.first(1);
    threads.wait();
    partReported = first.reported;
    return recorded;
}

void BookParseWorkService::installCatalog()
{
    handler->readCatalogs();
    if (isCancelled()) {
        return;
    }
    // The model's catalog is read under its table lock, which makeCataogs
    // takes: pages already shown look their chapter up meanwhile.
    handler->makeCataogs(model);
    catalogInstalled = true;
    client->catalogReady();
}

void BookParseWorkService::keepFailure(const std::function<void()>& work, std::exception_ptr& failure)
{
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
}

void BookParseWorkService::runAside(ParseThreadPool::Group& group, std::function<void()> work,
                                    std::exception_ptr& failure)
{
    // Only a thread that waits already: starting one would cost more than
    // the work, as in a process that has not parsed a book yet.
    auto kept = [work = std::move(work), &failure] { keepFailure(work, failure); };
    if (pool->runOnWaiting(group, kept) != 0) {
        kept();
    }
}

int BookParseWorkService::recordDoneSegments(const std::vector<Parameter>& passes, std::vector<Progress>& progress,
                                             const ParseSegmentPlan& plan)
{
    // The blocks one pass would have parsed, as composeSegmentOutcome counts them.
    std::uint64_t total = 0;
    for (int block = 0; block < plan.first(1); ++block) {
        total += blockCosts[static_cast<std::size_t>(block)];
    }
    for (int segment = 1; segment < plan.count(); ++segment) {
        Progress& own = progress[static_cast<std::size_t>(segment)];
        {
            std::unique_lock<std::mutex> lock(own.mutex);
            own.advanced.wait(lock, [&own] { return own.ended; });
        }
        const Parameter& pass = passes[static_cast<std::size_t>(segment)];
        for (int block = plan.first(segment); block <= plan.last(segment); ++block) {
            if (stopBefore(block, total, pass) != BlockStop::Parsed) {
                return block;
            }
            total += blockCosts[static_cast<std::size_t>(block)];
            BookLayoutCacheService::recordForward(*model, block, block, blockRecords);
        }
    }
    return model->getBlockCount();
}

int BookParseWorkService::wakeWaiting(ParseThreadPool::Group& threads, SegmentQueue& queue, int count)
{
    int woken = 0;
    while (woken < count && pool->runOnWaiting(threads, [this, &queue] { takeSegments(queue, true); }) == 0) {
        ++woken;
    }
    return woken;
}

void BookParseWorkService::askForThreads(ParseThreadPool::Group& threads, SegmentQueue& queue, int count)
{
    // Threads waiting in the pool are woken at once: that costs the asker
    // little, where each woken thread waking the next would delay the last
    // by several wake-ups.
    count -= wakeWaiting(threads, queue, count);
    if (count == 0) {
        return;
    }
    // Starting a thread costs more: the new thread asks for the next one.
    const int error = pool->run(threads, [this, &threads, &queue, count] {
        if (count > 1) {
            askForThreads(threads, queue, count - 1);
        }
        takeSegments(queue, true);
    });
    if (error != 0) {
        // The threads that did start take its share.
        logger->print(tag, std::string("cannot start a parse thread : ") + std::strerror(error));
    }
}

void BookParseWorkService::takeSegments(SegmentQueue& queue, bool waitForPage)
{
    std::function<void()> sideTask;
    {
        std::lock_guard<std::mutex> lock(queue.mutex);
        sideTask = std::move(queue.sideTask);
        queue.sideTask = nullptr;
    }
    if (sideTask) {
        sideTask();
    }
    if (waitForPage) {
        queue.gate->wait();
    }
    for (;;) {
        std::size_t segment = 0;
        {
            std::lock_guard<std::mutex> lock(queue.mutex);
            if (queue.next >= queue.order.size()) {
                return;
            }
            segment = static_cast<std::size_t>(queue.order[queue.next++]);
        }
        Parameter& pass = (*queue.passes)[segment];
        runPass(pass);
        // The pass's own anchor map served only its blocks, whose anchors
        // are in their records now: it goes here, on a parse thread, rather
        // than on the caller's after the join.
        if (pass.addresses != nullptr) {
            BookModel::AddressMap().swap(*pass.addresses);
        }
        endProgress((*queue.progress)[segment]);
        writeDoneSegments(queue, segment);
        lookForReadersPage(queue);
    }
}

void BookParseWorkService::lookForReadersPage(SegmentQueue& queue)
{
    if (!queue.locating) {
        return;
    }
    // Whoever holds the lock looks already, or the calling thread waits
    // there for the segments to come.
    std::unique_lock<std::mutex> locating(queue.locateMutex, std::try_to_lock);
    Parameter& first = queue.passes->front();
    if (!locating.owns_lock() || !queue.locating || first.reported || first.model->getOver()) {
        return;
    }
    try {
        locateInFollowingBlocks(first, false);
    } catch (const std::exception&) {
        // The calling thread looks again, and reports the failure there.
    }
}

void BookParseWorkService::writeDoneSegments(SegmentQueue& queue, std::size_t segment)
{
    if (queue.plan == nullptr) {
        return;
    }
    std::unique_lock<std::mutex> lock(queue.writeMutex);
    const Parameter& pass = (*queue.passes)[segment];
    // Only a segment that parsed all its blocks is kept; publish decides
    // about the others.
    queue.states[segment] = pass.success && !pass.model->getOver() ? SegmentQueue::Done : SegmentQueue::Left;
    // One thread writes at a time; the others leave their segments to it.
    if (queue.writing || queue.states[1] != SegmentQueue::Done) {
        return;
    }
    queue.writing = true;
    for (std::size_t next = 2; next < queue.states.size(); ++next) {
        if (queue.states[next] != SegmentQueue::Done) {
            continue;
        }
        queue.states[next] = SegmentQueue::Written;
        lock.unlock();
        const bool appended = queue.plan->append(static_cast<int>(next));
        lock.lock();
        if (!appended) {
            break;
        }
        // Segments done meanwhile may lie before this one.
        next = 1;
    }
    queue.writing = false;
}

bool BookParseWorkService::publishSegments(ParseSegmentPlan& plan, const std::vector<Parameter>& passes,
                                           std::string& text)
{
    // A segment's data stays in "b_" only when every segment from the second
    // to it wrote all its blocks; a cancelled run keeps none of them.
    int complete = 1;
    while (complete < plan.count() && passes[static_cast<std::size_t>(complete)].success) {
        ++complete;
    }
    if (isCancelled()) {
        plan.discard();
        return true;
    }
    std::string failure;
    const bool published = plan.publish(*model, complete, failure);
    if (!published) {
        logger->print(tag, failure);
        text = text.empty() ? failure : failure + "\n" + text;
    }
    return published;
}

bool BookParseWorkService::composeSegmentOutcome(const std::vector<Parameter>& passes, const ParseSegmentPlan& plan,
                                                 std::string& text, int& reached) const
{
    int readProblems = 0;
    std::uint64_t total = 0;
    bool failed = false;
    std::string cause;
    const int blockCount = model->getBlockCount();
    for (reached = 0; reached < blockCount; ++reached) {
        const std::size_t block = static_cast<std::size_t>(reached);
        const Parameter& pass = passes[static_cast<std::size_t>(plan.segmentOf(reached))];
        const BlockStop stop = stopBefore(reached, total, pass);
        if (stop == BlockStop::OverBudget) {
            failed = true;
            cause = overBudgetText(budget, (*model->getHtmlFileNames())[block]);
            break;
        }
        if (stop == BlockStop::Failed) {
            failed = true;
            cause = pass.failure;
            break;
        }
        if (stop == BlockStop::NotParsed) {
            // The run was cancelled.
            break;
        }
        noteReadProblem(text, readProblems, blockRecords[block].readProblem);
        total += blockCosts[block];
    }
    if (failed) {
        text = text.empty() ? cause : cause + "\n" + text;
    }
    endReadProblems(text, readProblems);
    return failed;
}

BookParseWorkService::BlockStop BookParseWorkService::stopBefore(int block, std::uint64_t total,
                                                                 const Parameter& pass) const
{
    // The checks one pass makes before each block.
    if (total > budget) {
        return BlockStop::OverBudget;
    }
    if (block == pass.failedBlock) {
        return BlockStop::Failed;
    }
    return blockCosts[static_cast<std::size_t>(block)] == 0 ? BlockStop::NotParsed : BlockStop::Parsed;
}

std::string BookParseWorkService::overBudgetText(std::uint64_t budget, const std::string& fileName)
{
    return "book too large to parse : over the " + std::to_string(budget) +
           " bytes a book of its size may take, stopped before " + fileName;
}

void BookParseWorkService::closeQueue(SegmentQueue& queue)
{
    std::lock_guard<std::mutex> lock(queue.mutex);
    for (; queue.next < queue.order.size(); ++queue.next) {
        endProgress((*queue.progress)[static_cast<std::size_t>(queue.order[queue.next])]);
    }
}

void BookParseWorkService::endProgress(Progress& progress)
{
    std::lock_guard<std::mutex> lock(progress.mutex);
    progress.ended = true;
    progress.advanced.notify_all();
}

void BookParseWorkService::failPass(Parameter& parameter, const std::string& cause)
{
    if (parameter.failedBlock < 0) {
        parameter.failedBlock = parameter.currentBlock;
        parameter.failure = cause;
    }
    parameter.success = false;
    parameter.logger->print("BookParseWorkService", cause);
    // The cause leads: the host shows the text after the failure's message.
    parameter.information = parameter.information.empty() ? cause : cause + "\n" + parameter.information;
}

void BookParseWorkService::runPass(Parameter& p)
{
    p.success = true;
    // The backward pass of a re-layout from inside a block begins with that block's part before the anchor.
    p.currentBlock = p.forward || p.anchorBlock == p.startBlock ? p.startBlock : p.startBlock - 1;
    if (p.model->getOver()) {
        return;
    }
    if (!p.localService) {
        failPass(p, "no text measuring service");
        return;
    }
    BookModel& model = *p.model;
    const int blockCount = model.getBlockCount();
    const bool logged = p.debug && p.reports;
    int readProblems = 0;
    try {
        PageService pageService(p.area, p.localService.get(), p.platformType, logged);
        BookReader reader(p.dataFilePath, p.isSaveData, &model, p.addresses, p.images, p.imagePositions, p.area,
                          p.localService.get(), &pageService, p.debug, p.blockAddresses, p.blockLengths);
        XHTMLParser parser(&reader, logged);
        if (p.reports) {
            pageService.onPageStart([&p, &reader](int page) { followPageStart(page, p, reader); });
        }

        const int step = p.forward ? 1 : -1;
        const int last = p.forward && p.lastBlock >= 0 ? std::min(p.lastBlock, blockCount - 1) : blockCount - 1;
        for (int block = p.currentBlock; block >= 0 && block <= last && !model.getOver(); block += step) {
            p.currentBlock = block;
            if (p.debug) {
                p.logger->print("BookParseWorkService",
                                p.forward ? "parseForward blockIndex : " : "parseBackward  blockIndex : ", block);
            }
            const std::size_t imagesBefore = p.images->size();
            if (!parserFileHandler(block, p, parser, reader)) {
                p.success = false;
                break;
            }
            keepBlockRecords(block, p, reader, imagesBefore, parser.getReadProblem());
            noteReadProblem(p.information, readProblems, parser.getReadProblem());
            if (p.progress != nullptr) {
                std::lock_guard<std::mutex> lock(p.progress->mutex);
                p.progress->next = block + 1;
                p.progress->advanced.notify_all();
            }
            if (p.nextPagePending && !isLastPaginated(p.reportedPage.blockIndex, p.reportedPage.pageIndex, p)) {
                tellNextPageReady(p);
            }
            if (p.reports && !p.reported) {
                reportWhenFound(block, p);
            }
            if (p.afterFirstBlock) {
                const std::function<void()> hook = std::move(p.afterFirstBlock);
                p.afterFirstBlock = nullptr;
                hook();
            }
        }
    } catch (const std::exception& error) {
        failPass(p, error.what());
    }
    endReadProblems(p.information, readProblems);
}

void BookParseWorkService::reportWhenFound(int block, Parameter& p)
{
    int pageBlock = block;
    int page = -1;
    if (checkArrivedCurrentPosition(pageBlock, page, p) < 0) {
        return;
    }
    if (p.debug) {
        p.logger->print("BookParseWorkService",
                        "finishPart blockIndex :  " + std::to_string(pageBlock) + " pageIndex : " + std::to_string(page));
    }
    if (p.hold) {
        p.client->holdFirstPage(std::move(p.hold));
    }
    p.client->finishPart(new PageIndexHandle(pageBlock, page));
    p.reported = true;
    // A spread shows the page after it too, which may lie in a block not
    // paginated yet: the host hears once it can be shown.
    p.reportedPage = PageIndexHandle(pageBlock, page);
    p.nextPagePending = isLastPaginated(pageBlock, page, p);
}

bool BookParseWorkService::isLastPaginated(int block, int page, const Parameter& p)
{
    if (block >= p.model->getBlockCount() - 1) {
        return false;
    }
    std::lock_guard<std::mutex> lock(p.model->getTableLock());
    const PerBlock<BookModel::PageMap>& maps = *p.model->getBlockPageIndexMap();
    if (page != BookModel::recordedPageCount(maps.at(block)) - 1) {
        return false;
    }
    for (int later = block + 1; later <= p.currentBlock; ++later) {
        if (BookModel::recordedPageCount(maps.at(later)) > 0) {
            return false;
        }
    }
    return true;
}

void BookParseWorkService::tellNextPageReady(Parameter& p)
{
    p.nextPagePending = false;
    if (!p.model->getOver()) {
        p.client->nextPageReady();
    }
}

void BookParseWorkService::followPageStart(int page, Parameter& p, BookReader& reader)
{
    if (p.reported) {
        if (p.nextPagePending && page >= 2) {
            // The page after the reported one, this block's first, and the
            // page after it are closed: they are published as a report
            // publishes its page, and so are the block's later pages.
            if (reader.publishWritten()) {
                p.publishedBlock = p.currentBlock;
                tellNextPageReady(p);
            }
            return;
        }
        if (p.publishedBlock == p.currentBlock) {
            // A failure shows again, and fails the block, when it ends.
            reader.publishWritten();
        }
        return;
    }
    // The page before this one starts after the position: the page holding
    // it and the one after it are closed.
    if (page < 2) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(p.model->getTableLock());
        const BookModel::PageMap& pages = p.model->getBlockPageIndexMap()->at(p.currentBlock);
        const auto before = pages.find(page - 1);
        if (before == pages.end() || before->second.getCurrentNumber() <= p.position) {
            return;
        }
    }
    // Data kept in memory for now cannot be read: the block's end reports.
    if (!reader.publishWritten()) {
        return;
    }
    reportWhenFound(p.currentBlock, p);
    if (p.reported) {
        p.publishedBlock = p.currentBlock;
    }
}

void BookParseWorkService::locateInFollowingBlocks(Parameter& p, bool wait)
{
    std::uint64_t total = p.spent->load();
    const int blockCount = p.model->getBlockCount();
    std::size_t segment = 0;
    // From the first segment's end on each time: a look that did not wait
    // leaves nothing behind.
    for (int block = p.currentBlock + 1;
         block < blockCount && block <= p.readableUpTo && !p.reported && segment < p.following.size(); ++block) {
        while (segment + 1 < p.following.size() && p.following[segment + 1]->first <= block) {
            ++segment;
        }
        Progress& following = *p.following[segment];
        {
            std::unique_lock<std::mutex> lock(following.mutex);
            if (wait) {
                following.advanced.wait(lock,
                                        [&following, block] { return following.next > block || following.ended; });
            }
            if (following.next <= block) {
                return;
            }
        }
        // One pass would have stopped before this block.
        if (total > p.budget || p.model->getOver()) {
            return;
        }
        total += (*p.costs)[static_cast<std::size_t>(block)];
        reportWhenFound(block, p);
    }
}

bool BookParseWorkService::parserFileHandler(int block, Parameter& p, XHTMLParser& parser, BookReader& reader)
{
    // The anchored block: from the anchor on for the forward pass, up to it
    // for the backward pass, whose pages wait in a map of their own.
    const bool anchored = block == p.anchorBlock;
    const BookReader::Anchor mode = !anchored   ? BookReader::Anchor::None
                                    : p.forward ? BookReader::Anchor::BreakAt
                                                : BookReader::Anchor::StopAt;
    Position anchor;
    anchor.fromNumber(p.anchor);
    reader.setAnchor(mode, anchor.getParagraphIndex(), anchor.getElementIndex());
    BookModel::PageMap head;
    if (!reader.setBlockIndex(block, mode == BookReader::Anchor::StopAt ? &head : nullptr)) {
        failPass(p, reader.getFailureText());
        return false;
    }
    const std::string& fileName = (*p.model->getHtmlFileNames())[block];
    std::uint64_t spentSoFar = p.spent != nullptr ? p.spent->load() : 0;
    for (const std::atomic<std::uint64_t>* before : p.spentBefore) {
        spentSoFar += before->load();
    }
    if (p.spent != nullptr && spentSoFar > p.budget) {
        failPass(p, overBudgetText(p.budget, fileName));
        return false;
    }
    const FileService file(p.chapterPrefix + fileName);
    const std::string* document = p.documents != nullptr ? p.documents->blockDocument(block) : nullptr;
    // Read even when missing, so the parser reports it. A missing file makes
    // no page, except in a book of one block (an empty TXT book, whose one
    // chapter is never written): the host needs a page to show.
    const bool fromFile = document != nullptr || file.exists() || p.model->getBlockCount() == 1;
    const ResumePoint* resume = mode == BookReader::Anchor::BreakAt ? p.resume : nullptr;
    try {
        bool read = readBlockFile(block, p, parser, file, document, resume);
        if (read && resume != nullptr && !resumedAsWhole(block, p, reader)) {
            // Read from the point, the file did not come out as its whole
            // parse: it is read from its start after all.
            p.logger->print("BookParseWorkService", "resume point not followed, block : ", block);
            parser.clear();
            if (!reader.restartBlock()) {
                failPass(p, reader.getFailureText());
                return false;
            }
            read = readBlockFile(block, p, parser, file, document, nullptr);
        }
        if (!read) {
            failPass(p, "parse file exception : " + fileName);
            return false;
        }
    } catch (const std::exception& error) {
        p.logger->print("BookParseWorkService", "parse file exception : " + fileName);
        failPass(p, error.what());
        return false;
    }
    const std::uint64_t cost = std::max<std::uint64_t>(MinBlockCost, parser.documentBytes());
    if (p.spent != nullptr) {
        p.spent->fetch_add(cost);
    }
    if (p.costs != nullptr) {
        (*p.costs)[static_cast<std::size_t>(block)] = cost;
    }
    parser.clear();
    // A block whose data could not be written leaves every later address wrong.
    if (!reader.flush(fromFile)) {
        failPass(p, reader.getFailureText());
        return false;
    }
    if (mode == BookReader::Anchor::BreakAt) {
        p.anchoredAddresses = reader.getBlockAddresses();
    } else if (mode == BookReader::Anchor::StopAt) {
        joinHead(block, p, reader, head);
    }
    reader.setAnchor(BookReader::Anchor::None, 0, 0);
    return true;
}

bool BookParseWorkService::readBlockFile(int block, Parameter& p, XHTMLParser& parser, const FileService& file,
                                         const std::string* document, const ResumePoint* resume)
{
    if (!parser.readFile(file, (*p.model->getHtmlFileNames())[block], p.chapterPrefix, document, resume)) {
        return false;
    }
    // Points depend on the file alone: those the model has stay.
    std::vector<ResumePoint> points;
    if (!parser.takeResumePoints(points) || points.empty()) {
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(p.model->getTableLock());
        if (!p.model->getResumePointMap()->try_emplace(block, std::move(points)).second) {
            return true;
        }
    }
    if (p.pointsNoted != nullptr) {
        *p.pointsNoted = true;
    }
    return true;
}

bool BookParseWorkService::resumedAsWhole(int block, const Parameter& p, const BookReader& reader)
{
    // A cancel cuts any read short; it is not read again.
    if (p.model->getOver()) {
        return true;
    }
    if (!reader.isAnchorReached()) {
        return false;
    }
    std::lock_guard<std::mutex> lock(p.model->getTableLock());
    const auto paragraphs = p.model->getAddressTable()->find(block);
    return paragraphs == p.model->getAddressTable()->end() || paragraphs->second.empty() ||
           static_cast<long long>(paragraphs->second.size()) == reader.getParagraphIndex() + 1LL;
}

void BookParseWorkService::joinHead(int block, Parameter& p, BookReader& reader, const BookModel::PageMap& head)
{
    if (p.model->getOver()) {
        return;
    }
    const int pages = std::max(BookModel::recordedPageCount(head), 0);
    reader.placeAnchorsBeforeAnchor(pages);
    std::lock_guard<std::mutex> lock(p.model->getTableLock());
    BookModel::PageMap& map = (*p.model->getBlockPageIndexMap())[block];
    for (int page = 0; page < pages; ++page) {
        const auto start = head.find(page);
        if (start != head.end()) {
            map[page - pages] = start->second;
        }
    }
    (*p.model->getBlockHeadMap())[block] = BookModel::BlockHead{-pages, false};
}

void BookParseWorkService::keepBlockRecords(int block, Parameter& p, const BookReader& reader,
                                            std::size_t imagesBefore, const std::string& readProblem)
{
    if (p.records == nullptr || block < 0 || static_cast<std::size_t>(block) >= p.records->size()) {
        return;
    }
    BookLayoutCacheService::BlockRecords& records = (*p.records)[static_cast<std::size_t>(block)];
    records = BookLayoutCacheService::BlockRecords();
    records.readProblem = readProblem;
    BookModel& model = *p.model;
    const std::vector<long long>& keys = *p.images;
    const std::vector<long long>& positions = *p.imagePositions;
    for (std::size_t i = imagesBefore; i < keys.size() && i < positions.size(); ++i) {
        records.images.emplace_back(keys[i], positions[i]);
    }
    // Each address once, with the page its handle names now the block is done.
    // This pass is the only writer of its anchor map and of its block's
    // entries, and queries only read them: it reads them without the table
    // lock, which the other passes take for every page they start.
    std::unordered_set<std::string> seen;
    const BookModel::AddressMap& addresses = *reader.getAddressPageIndexMap();
    for (const std::string& address : reader.getBlockAddresses()) {
        if (!seen.insert(address).second) {
            continue;
        }
        const auto found = addresses.find(address);
        if (found != addresses.end() && found->second && found->second->blockIndex == block) {
            records.anchors.emplace_back(address, found->second->pageIndex);
        }
    }
    // Its parts of the saved layout and cache, made while the block's tables
    // are fresh; the save makes those of the blocks before the first page.
    if (p.reports && !p.reported) {
        return;
    }
    {
        // Except the image sizes of a block with images: a query may size
        // its images while the block is encoded.
        std::unique_lock<std::mutex> lock(model.getTableLock(), std::defer_lock);
        if (!model.getBlockIndexImagePathMap()->at(block).empty()) {
            lock.lock();
        }
        BookLayoutCacheService::encodeBlock(model, block, records);
    }
    if (p.isSaveData) {
        const std::map<int, long long>& lengths =
            p.blockLengths != nullptr ? *p.blockLengths : *model.getBlockDataLengthTable();
        records.paragraphsMade = BookDataCacheService::encodeParagraphs(model, block, lengths, records.paragraphRecords);
    }
}

int BookParseWorkService::checkArrivedCurrentPosition(int& block, int& page, const Parameter& p)
{
    std::lock_guard<std::mutex> lock(p.model->getTableLock());
    const PerBlock<BookModel::PageMap>& maps = *p.model->getBlockPageIndexMap();
    auto pages = maps.find(block);
    if (pages == maps.end()) {
        return -1;
    }
    return checkPosition(block, page, p, pages->second);
}

int BookParseWorkService::checkPosition(int& block, int& page, const Parameter& p, const BookModel::PageMap& pages)
{
    const int count = BookModel::recordedPageCount(pages);
    if (count < 1) {
        return -1;
    }
    const int paginated = block;
    const int last = p.model->getBlockCount() - 1;
    int found = -1;
    bool exact = false;
    for (int k = 0; k < count; ++k) {
        if (p.model->getOver()) {
            return -1;
        }
        auto start = pages.find(k);
        if (start != pages.end() && start->second.getCurrentNumber() >= p.position) {
            found = k;
            exact = start->second.getCurrentNumber() == p.position;
            break;
        }
    }
    if (found < 0) {
        // Every page of the block starts before the position: it lies on the
        // last one, unless it belongs to a later block.
        if (paginated != last && p.position / Position::IndexBase > paginated) {
            return -1;
        }
        page = count - 1;
    } else if (exact) {
        page = found;
    } else if (found > 0) {
        page = found - 1;
    } else {
        // The position lies on the last page of the block before. That block
        // is this pass's own: page 0 of the reader's block starts at the
        // block's first element, so this never looks before the start block.
        const PerBlock<BookModel::PageMap>& maps = *p.model->getBlockPageIndexMap();
        auto previous = block > p.startBlock ? maps.find(block - 1) : maps.end();
        const int previousCount = previous == maps.end() ? -1 : BookModel::recordedPageCount(previous->second);
        if (previousCount >= 1) {
            block -= 1;
            page = previousCount - 1;
        } else {
            page = 0;
        }
    }
    if (p.debug) {
        p.logger->print("checkArrivedCurrentPosition", "endBlockIndex  : ", paginated);
        p.logger->print("checkArrivedCurrentPosition", "endPageIndex  : ", page);
    }
    return paginated;
}

void BookParseWorkService::combineAddressPageIndex(int startBlock)
{
    // In the anchored block the forward pass recorded only what lies from the anchor on.
    const std::unordered_set<std::string> anchored(anchoredAddresses.begin(), anchoredAddresses.end());
    std::lock_guard<std::mutex> lock(model->getTableLock());
    BookModel::AddressMap& forward = *model->getAddressPageIndexMap();
    for (const auto& [address, handle] : *model->getAddressPageIndexMap2()) {
        auto [entry, inserted] = forward.try_emplace(address, handle);
        if (inserted || entry->second == handle) {
            continue;
        }
        // Both passes know the address. The forward pass's record wins when it
        // made it in this run; a record of its before the start block is from
        // an earlier run, which this run's backward pass has replaced. The
        // forward handle keeps its identity: the host may hold it.
        if (entry->second->blockIndex < startBlock ||
            (entry->second->blockIndex == anchorBlock && anchored.count(address) == 0)) {
            *entry->second = *handle;
        }
    }
}

void BookParseWorkService::combineImageInfo()
{
    // Outside a run the model is the registry's.
    BookModel* bookModel = BookModel::getBookModel(book);
    std::lock_guard<std::mutex> lock(bookModel->getTableLock());
    const std::vector<long long>& images = *bookModel->getImageBlockIndexVector2();
    const std::vector<long long>& positions = *bookModel->getImageBlockIndexPositionVector2();
    bookModel->getImageBlockIndexVector()->insert(bookModel->getImageBlockIndexVector()->end(), images.begin(), images.end());
    bookModel->getImageBlockIndexPositionVector()->insert(bookModel->getImageBlockIndexPositionVector()->end(),
                                                      positions.begin(), positions.end());
}

void BookParseWorkService::clear()
{
    BookModel* bookModel = BookModel::getBookModel(book);
    std::lock_guard<std::mutex> lock(bookModel->getTableLock());
    for (auto& sizes : *bookModel->getBlockIndexImageThumbnailSizeMap()) {
        sizes.second.clear();
    }
}

void BookParseWorkService::makePageIndex()
{
    std::lock_guard<std::mutex> lock(model->getTableLock());
    const PerBlock<BookModel::PageMap>& maps = *model->getBlockPageIndexMap();
    std::map<int, PageIndexHandle>& pageNumbers = *model->getPageIndexPositionMap();
    std::map<int, std::map<int, int>>& blockPageNumbers = *model->getTotalPageIndexMap();
    // Numbers of an earlier layout beyond this one's last page must not stay.
    pageNumbers.clear();
    int number = 1;
    const int blockCount = static_cast<int>(maps.size());
    for (int block = 0; block < blockCount; ++block) {
        std::map<int, int>& numbers = blockPageNumbers[block];
        numbers.clear();
        auto pages = maps.find(block);
        if (pages == maps.end()) {
            continue;
        }
        const int count = std::max(BookModel::recordedPageCount(pages->second), 0);
        for (int page = model->firstPageOf(block); page < count && pages->second.count(page) != 0; ++page) {
            pageNumbers.emplace_hint(pageNumbers.end(), number, PageIndexHandle(block, page));
            numbers.emplace_hint(numbers.end(), page, number);
            ++number;
        }
    }
    model->setTotalPageCount(number - 1);
}

void BookParseWorkService::reportPageWithoutPass()
{
    PageIndexHandle found;
    {
        std::lock_guard<std::mutex> lock(model->getTableLock());
        const PerBlock<BookModel::PageMap>& maps = *model->getBlockPageIndexMap();
        for (const auto& [number, handle] : *model->getPageIndexPositionMap()) {
            const auto pages = maps.find(handle.blockIndex);
            const auto start = pages->second.find(handle.pageIndex);
            if (found.blockIndex >= 0 && start->second.getCurrentNumber() > position) {
                break;
            }
            found = handle;
        }
    }
    if (found.blockIndex >= 0) {
        client->finishPart(new PageIndexHandle(found));
    }
}

std::string BookParseWorkService::makeLayoutKey()
{
    const std::unique_ptr<LocalService> probe(client->createLocalService());
    return BookLayoutCacheService::makeKey(*book, *model, readArea, platformType, chapterPrefix,
                                           client->getBookParseResultCachePath(), probe.get());
}

bool BookParseWorkService::loadLayout()
{
    layout = std::make_unique<BookLayoutCacheService>(model, client->getBookParseResultCachePath());
    checkedLayoutKey = makeLayoutKey();
    if (layout->check(checkedLayoutKey)) {
        return true;
    }
    layout.reset();
    return false;
}

bool BookParseWorkService::reportFromLayout(int startBlock)
{
    Parameter p;
    p.debug = debug;
    p.position = position;
    p.startBlock = startBlock;
    p.model = model;
    p.logger = logger;
    const int last = model->getBlockCount() - 1;
    int block = startBlock;
    for (; block <= last && !partReported && !isCancelled(); ++block) {
        if (!fillFromLayout(block, block)) {
            return false;
        }
        int pageBlock = block;
        int page = -1;
        if (checkArrivedCurrentPosition(pageBlock, page, p) >= 0) {
            logger->print(tag, "page found after filling " + std::to_string(layout->filledBlocks()) + " of " +
                                   std::to_string(last + 1) + " blocks from the layout");
            client->finishPart(new PageIndexHandle(pageBlock, page));
            partReported = true;
        }
    }
    if (isCancelled()) {
        return true;
    }
    // After the first page, a pool thread reads the table of contents
    // while this one fills the tables.
    // Waited for as this function ends, also when filling the tables throws.
    ParseThreadPool::Group aside;
    if (firstOpen && handler) {
        runAside(aside, [this] { installCatalog(); }, catalogFailure);
    }
    // The rest in batches: each takes the table lock the reader's page
    // queries wait for once, not once per block.
    constexpr int Batch = 64;
    const auto fillBatches = [this](int first, int end) {
        for (int from = first; from < end && !isCancelled(); from += Batch) {
            if (!fillFromLayout(from, std::min(from + Batch, end) - 1)) {
                return false;
            }
        }
        return true;
    };
    if (!fillBatches(block, last + 1) || !fillBatches(0, startBlock)) {
        return false;
    }
    if (isCancelled()) {
        return true;
    }
    dataCache.reset();
    noteLayoutReadProblems(startBlock);
    BookLayoutCacheService::rebuildPasses(*model, startBlock, blockRecords);
    return true;
}

bool BookParseWorkService::fillFromLayout(int first, int last)
{
    {
        std::lock_guard<std::mutex> lock(model->getTableLock());
        for (int block = first; block <= last; ++block) {
            model->prepareBlock(block);
        }
    }
    if (dataCache) {
        dataCache->loadParagraphs(first, last);
    }
    return layout->fill(first, last, blockRecords);
}

void BookParseWorkService::dropLayout(int startBlock)
{
    logger->print(tag, "saved layout not used, paginating");
    layoutLoaded = false;
    layout.reset();
    if (dataCache) {
        dataCache->loadParagraphs(0, model->getBlockCount() - 1);
        dataCache.reset();
    }
    // What the layout filled in is made again as the passes go.
    initData(startBlock);
}

void BookParseWorkService::noteLayoutReadProblems(int startBlock)
{
    std::string forward;
    std::string backward;
    int forwardProblems = 0;
    int backwardProblems = 0;
    for (int block = startBlock; block < model->getBlockCount(); ++block) {
        noteReadProblem(forward, forwardProblems, blockRecords[static_cast<std::size_t>(block)].readProblem);
    }
    for (int block = startBlock - 1; block >= 0; --block) {
        noteReadProblem(backward, backwardProblems, blockRecords[static_cast<std::size_t>(block)].readProblem);
    }
    endReadProblems(forward, forwardProblems);
    endReadProblems(backward, backwardProblems);
    if (!backward.empty()) {
        appendLine(forward, backward);
    }
    if (!forward.empty()) {
        setInformation(forward);
    }
}

void BookParseWorkService::saveLayout()
{
    // A loaded layout is on disk already; an anchored one is not what a
    // parse from the blocks' starts would give.
    if (layoutLoaded || anchorBlock >= 0) {
        return;
    }
    BookLayoutCacheService layout(model, client->getBookParseResultCachePath());
    if (!layout.save(checkedLayoutKey.empty() ? makeLayoutKey() : checkedLayoutKey, blockRecords)) {
        logger->print(tag, "layout not saved");
    }
}

Position BookParseWorkService::shownPageStart(const Position& start)
{
    // The reader's place is the first line's first character; the page
    // begins at the element its layout recorded, which may be a run start
    // or a style before it (nothing shown lies between them). A page that
    // begins at a block's start needs no anchor.
    std::lock_guard<std::mutex> lock(model->getTableLock());
    const auto pages = model->getBlockPageIndexMap()->find(start.getBlockIndex());
    if (pages == model->getBlockPageIndexMap()->end()) {
        return start;
    }
    const Position* shown = nullptr;
    const int count = BookModel::recordedPageCount(pages->second);
    for (const auto& [page, pageStart] : pages->second) {
        if (page >= count || pageStart.getCurrentNumber() > start.getCurrentNumber()) {
            break;
        }
        shown = &pageStart;
    }
    return shown != nullptr && shown->getBlockIndex() == start.getBlockIndex() ? *shown : start;
}

void BookParseWorkService::anchorAt(const Position& start)
{
    anchorBlock = start.getBlockIndex();
    anchorPosition = start.getCurrentNumber();
    std::vector<ResumePoint> points;
    const auto known = [this, &points] {
        std::lock_guard<std::mutex> lock(model->getTableLock());
        const auto found = model->getResumePointMap()->find(anchorBlock);
        if (found != model->getResumePointMap()->end()) {
            points = found->second;
        }
        return !points.empty();
    };
    if (!known()) {
        // An open that took its pages from a saved layout parsed no file.
        std::map<int, ResumePointCache::Block> saved;
        if (ResumePointCache(client->getBookParseResultCachePath()).load(book->path, saved)) {
            const std::vector<std::string>& names = *model->getHtmlFileNames();
            std::lock_guard<std::mutex> lock(model->getTableLock());
            for (auto& [block, entry] : saved) {
                const auto index = static_cast<std::size_t>(block);
                if (index < names.size() && index < blockSizes.size() && entry.fileName == names[index] &&
                    entry.size == blockSizes[index]) {
                    model->getResumePointMap()->try_emplace(block, std::move(entry.points));
                }
            }
        }
        known();
    }
    // The last point before the anchor's paragraph: that paragraph's own
    // start is read, as the whole parse read it.
    for (const ResumePoint& point : points) {
        if (point.paragraph >= start.getParagraphIndex()) {
            break;
        }
        resumePoint = point;
    }
}

void BookParseWorkService::saveResumePoints()
{
    if (!pointsNoted) {
        return;
    }
    std::map<int, ResumePointCache::Block> blocks;
    {
        const std::vector<std::string>& names = *model->getHtmlFileNames();
        std::lock_guard<std::mutex> lock(model->getTableLock());
        for (const auto& [block, points] : *model->getResumePointMap()) {
            const auto index = static_cast<std::size_t>(block);
            if (!points.empty() && index < names.size() && index < blockSizes.size()) {
                blocks[block] = ResumePointCache::Block{names[index], blockSizes[index], points};
            }
        }
    }
    if (!ResumePointCache(client->getBookParseResultCachePath()).save(book->path, blocks)) {
        logger->print(tag, "resume points not saved");
    }
}

void BookParseWorkService::saveCache()
{
    if (!firstOpen || !isSaveData) {
        return;
    }
    std::vector<const std::string*> madeParagraphs;
    madeParagraphs.reserve(blockRecords.size());
    for (const BookLayoutCacheService::BlockRecords& records : blockRecords) {
        madeParagraphs.push_back(records.paragraphsMade ? &records.paragraphRecords : nullptr);
    }
    BookDataCacheService cache(book, client->getBookParseResultCachePath(), dataFilePaths());
    if (!cache.saveToCache(madeParagraphs)) {
        // The block data stays usable for this session; the next open writes it again.
        logger->print(tag, "parse cache not saved");
    }
}

