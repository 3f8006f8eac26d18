#pragma once

#include "core/foundation/model/BookModel.h"
#include "core/foundation/model/PlatformType.h"
#include "core/foundation/model/ResumePoint.h"
#include "core/parse/cache/BookLayoutCacheService.h"
#include "core/parse/host/BookParseWorkHandler.h"
#include "core/parse/host/LocalService.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "core/parse/pipeline/ParseThreadPool.h"
#include "core/parse/pipeline/SegmentGate.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class AppLogger;
class BookDataCacheService;
class BookReader;
class ClientService;
class FileService;
class FirstPageHold;
class ParseSegmentPlan;
class XHTMLParser;
struct Book;

// One parse run of a book whose content files are already in its model: loads
// the parse cache, parses and paginates every content file (block), builds the
// table of contents, merges the anchors, numbers the pages, tells the host when
// the reader's page is ready and when all is done, and saves the parse cache.
//
// The run starts where the reader is. With the reader's position in block 0,
// the book is divided into segments of about equal content, a few for each
// parse thread (as many threads as the machine has cores, at most
// ParseSegmentPlan::MaxThreads, fewer for a small book, though as many as
// its content is worth when they already wait in the pool). The calling thread
// parses block 0 and the rest of the first segment into the "a_" data file.
// Threads already waiting in the pool are woken at once (one reads the table
// of contents); threads to be started come once block 0 is parsed (and the
// reader's page reported). Every thread takes the next segment not yet taken,
// until none is left, but only the calling thread takes one before the
// reader's first page is up: with that page the host is handed a hold
// (FirstPageHold), and the other threads wait until it lets go of it, so that
// the page's preparation and paint do not compete with the book's later
// segments. The run lets them go itself when the first segment reported no
// page, and before it waits for them. The second segment goes into the "b_" file,
// later ones into memory that is appended to "b_" as each is done once the
// second is (ParseSegmentPlan). A small book is parsed in one pass on the
// calling thread. The host is told exactly what one pass would tell it: the
// later segments' anchors and images join the forward tables in block order,
// and the information text and the parse budget are worked out over the
// blocks in order. Otherwise a forward thread parses from the reader's block
// to the end and a backward thread from the block before it down to block 0.
// The threads come from a pool that keeps them for the process's later runs
// (ParseThreadPool); once a run ends, the pool starts those the book is worth
// when they wait, for the next book of its size. Each pass has its own
// paginator, reader, parser and host LocalService. The forward pass reports
// the reader's page as soon as it and the page after it are paginated, with
// the block so far in the data file, so the host can show it while the rest
// of its block and of the book is still being parsed.
//
// A re-layout (a run that is no first open) from a place inside a block, the
// anchored block, keeps the reader's text where it was: the block's page 0
// begins at that place, the anchor. The forward pass paginates the block
// from the anchor on: it reads the content file from the last resume point
// before the anchor (noted by a whole parse of the file, kept in the model
// and beside the parse cache), counting its way to the anchor unrecorded, so
// the reader's page costs what a page costs wherever it lies in the file. The
// backward pass first paginates the block from its start up to the anchor,
// then the blocks before it; those pages come in below page 0 (pages -k ..
// -1) once all of them are done, and until then there is no page before page
// 0. Numbers are given to all pages at the end of the run, as always. Such a
// run saves no layout: its pages are not those a parse from the block's start
// would make.
//
// A first open that finds the block data of an earlier open (the parse cache)
// and a layout saved beside it for the same reading area, font and book
// loads the pages from that layout instead of parsing any block; everything
// the host is told and can ask comes out as a parse would give it. The whole
// layout is checked first; then its pages are filled in from the reader's
// block on, the reader's page is reported as soon as it is found, and the
// rest of the book follows. Each run that paginated every block saves its
// layout for the next open.
//
// The threads share the model without waiting for each other: every
// per-block table has its entry for every block before they start, each writes
// only the blocks it parses, anchors and images go to per-pass tables, and page
// starts and anchors are recorded under the model's table lock.
//
// Made on the handler's stack for one run; readBook is called once.
class BookParseWorkService {
public:
    // Name prefixes of the forward and the backward pass's block data files.
    static const std::string PrefixA;
    static const std::string PrefixB;

    // The signature of pthread_create, which starts the passes' threads.
    using ThreadStarter = ParseThreadPool::ThreadStarter;

    // How far a later segment of a block-0 run has got, for the first
    // segment's pass: when none of its own blocks holds the reader's page, it
    // looks on through the later segments' blocks, in order, as they are done.
    struct Progress {
        std::mutex mutex;
        std::condition_variable advanced;
        // The segment's first block.
        int first = 0;
        // The first block of the segment not yet parsed.
        int next = 0;
        // Set when the segment's pass has stopped, for whatever reason.
        bool ended = false;
    };

    // What one pass works with.
    struct Parameter {
        bool debug = false;
        // This pass's failure text.
        std::string information;
        PlatformType platformType = NonePlatformType;
        // True while no block of the pass has failed.
        bool success = false;
        bool forward = true;
        std::unique_ptr<LocalService> localService;
        std::string dataFilePath;
        // The run's own copy of the reading area, shared by both passes.
        ReadAreaConfig* area = nullptr;
        int startBlock = 0;
        // The last block of a forward pass; -1 for the book's last.
        int lastBlock = -1;
        // Whether the pass locates and reports the reader's page (forward passes).
        bool reports = true;
        // Handed to the host with the reader's page (null: none).
        std::shared_ptr<FirstPageHold> hold;
        long long position = 0;
        std::string chapterPrefix;
        // Holds the blocks it has in memory (null: every block is read from its file).
        const BookParseWorkHandler* documents = nullptr;
        bool isSaveData = false;
        // Set when the forward pass has reported the reader's page.
        bool reported = false;
        // The page reported, and whether it was the last the pass had
        // paginated then: the host is told once the page after it can be shown.
        PageIndexHandle reportedPage;
        bool nextPagePending = false;
        // The block the reader's page was reported from before the block was
        // done (-1: none): its later pages are published as they start.
        int publishedBlock = -1;
        BookModel* model = nullptr;
        ClientService* client = nullptr;
        AppLogger* logger = nullptr;
        // Where the pass records anchors and lists images.
        BookModel::AddressMap* addresses = nullptr;
        std::vector<long long>* images = nullptr;
        std::vector<long long>* imagePositions = nullptr;
        // The run's parse budget, what this pass has spent of it and, when the
        // pass parses a later segment of a block-0 run, what each earlier
        // segment has spent so far.
        std::uint64_t budget = 0;
        std::atomic<std::uint64_t>* spent = nullptr;
        std::vector<const std::atomic<std::uint64_t>*> spentBefore;
        // Where the pass's encoder records block addresses and lengths; null
        // for the model's own tables.
        std::map<int, long long>* blockAddresses = nullptr;
        std::map<int, long long>* blockLengths = nullptr;
        // One entry per block of the book; the pass fills those of its blocks.
        std::vector<BookLayoutCacheService::BlockRecords>* records = nullptr;
        // What each block parsed cost of the budget (0: not parsed); null when unused.
        std::vector<std::uint64_t>* costs = nullptr;
        // The block the pass is at, and the one it failed in (-1: none) with
        // the cause.
        int currentBlock = -1;
        int failedBlock = -1;
        std::string failure;
        // A later segment's pass publishes its progress here; the first
        // segment's pass follows them all, in segment order.
        Progress* progress = nullptr;
        std::vector<Progress*> following;
        // The last block whose data the host can read before the run ends:
        // the segments after the second write theirs to "b_" at its end.
        int readableUpTo = std::numeric_limits<int>::max();
        // Run once when the pass has parsed its first block (and reported the
        // reader's page when that block holds it).
        std::function<void()> afterFirstBlock;
        // The anchored block (-1: none): the forward pass paginates it from
        // the anchor on, beginning at resume when there is one; the
        // backward pass begins with it and paginates it up to the anchor.
        int anchorBlock = -1;
        long long anchor = -1;
        const ResumePoint* resume = nullptr;
        // Forward pass: the addresses the anchored block recorded.
        std::vector<std::string> anchoredAddresses;
        // Set when a block's whole parse noted resume points the model lacked.
        std::atomic<bool>* pointsNoted = nullptr;
    };

    // Bytes a run may parse: in proportion to the book file, with a floor far
    // above what a small real book needs. A spine may name one entry many
    // times and entries may share data, so without it a few kilobytes of book
    // could ask for gigabytes of parsing and block data.
    static constexpr std::uint64_t BudgetFloor = 16u << 20;
    static constexpr std::uint64_t BudgetPerBookByte = 32;
    // What one content file costs at least: a block has its price even when tiny.
    static constexpr std::uint64_t MinBlockCost = 2048;
    // position: the reader's start position number. The book, the client and
    // the information text stay the caller's; information may be null.
    BookParseWorkService(Book* book, bool firstOpen, long long position, ClientService* client,
                         PlatformType platformType, std::string* information, bool debug);
    ~BookParseWorkService();
    BookParseWorkService(const BookParseWorkService&) = delete;
    BookParseWorkService& operator=(const BookParseWorkService&) = delete;

    // The whole run. chapterPrefix goes before every content-file name to make
    // its path; handler builds the table of contents. Returns 0, 402 (a block
    // failed, the cause in the information text), 450 (a thread could not be
    // started) or 1000 (cancelled through the model's cancel flag).
    int readBook(const std::string& chapterPrefix, BookParseWorkHandler* handler);
    // After readBook: the size of each content file as the run counted it.
    const std::vector<std::uint64_t>& getBlockSizes() const { return blockSizes; }

    // Not part of a run: appends the backward pass's image list and image
    // position list to the forward pass's.
    void combineImageInfo();
    // Not part of a run: forgets every image display size of the model,
    // keeping each block's (now empty) map.
    void clear();

    // The run's threads come from a pool of its own that starts them with
    // starter, instead of the process's shared pool.
    void setThreadStarter(ThreadStarter starter);
    // The most threads a run from block 0 parses on (1: one pass); by default
    // defaultParseThreads().
    void setParseThreads(int threads) { parseThreads = threads; }
    // What runs made from now on take by default; 0 (the start) for the
    // machine's cores.
    static void setDefaultParseThreads(int threads) { defaultThreads = threads; }
    static int defaultParseThreads();

private:
    // Decides whether this run writes block data, removing stale files first
    // when it does, checks the saved layout when it does not, and prepares
    // the per-block tables (with a layout, each block's as its part is filled
    // in). 0, or 402 when old block data cannot be removed.
    int loadCache(int startBlock);
    // False, with the cause in the information text, when the content files
    // together are larger than the run's budget.
    bool withinBudget();
    // Removes the cache and the block data files and makes this run write
    // them anew; false (with the cause in the information text) when any of
    // them stays.
    bool startAfresh(BookDataCacheService& cache);
    void initData(int startBlock);
    int startParse(int startBlock);
    // One pass on the calling thread: 0, 402 or 1000.
    int beginForwardAll();
    int startThread(int startBlock);
    // A block-0 run in segments (segmentStarts): the calling thread parses the
    // first and reports the reader's page, then takes later segments as the
    // other threads do. 0, 402 or 1000.
    int startSegments();
    // The later segments not yet taken, handed out in order to whichever
    // thread asks first, and how far each one's data is written.
    struct SegmentQueue {
        std::mutex mutex;
        std::vector<int> order;
        std::size_t next = 0;
        std::vector<Parameter>* passes = nullptr;
        std::vector<Progress>* progress = nullptr;
        // Where the later segments' data goes as they are done (null when
        // the run writes no block data), how far each is, and whether a
        // thread is appending.
        ParseSegmentPlan* plan = nullptr;
        // Run once, before any segment, by the first thread that takes one.
        std::function<void()> sideTask;
        // What the threads other than the calling one wait for before they
        // take a segment: the reader's first page up.
        SegmentGate* gate = nullptr;
        std::mutex writeMutex;
        enum State : char { Running, Done, Left, Written };
        std::vector<State> states;
        bool writing = false;
        // Set when the first segment ended without the reader's page: each
        // thread that finishes a segment looks for it, one at a time.
        std::atomic<bool> locating{false};
        std::mutex locateMutex;
    };
    // Runs the segments' passes: the first on the calling thread; threads
    // waiting in the pool are woken at once, after block 0 more threads
    // start, and once the first page is up they take the later segments
    // from the queue with the calling thread (all on the calling thread when
    // no thread comes, or the host holds the page to the end); the first pass
    // locates the reader's page through them, and the later segments' data
    // is written as they are done.
    // Returns the block before which the later segments' anchors went to
    // the forward table (recordDoneSegments).
    int parseSegments(std::vector<Parameter>& passes, std::vector<Progress>& progress, ParseSegmentPlan& plan);
    // Runs work, keeping what it throws in failure: work done on another
    // thread throws where its result is used, as when it was done there.
    static void keepFailure(const std::function<void()>& work, std::exception_ptr& failure);
    // Runs work on a thread waiting in the pool, for group, or here when none
    // waits, keeping what it throws in failure.
    void runAside(ParseThreadPool::Group& group, std::function<void()> work, std::exception_ptr& failure);
    // Puts the anchors of the later segments' blocks into the forward table
    // in block order as each segment is done, as far as one pass would have
    // parsed; returns the block it stopped before.
    int recordDoneSegments(const std::vector<Parameter>& passes, std::vector<Progress>& progress,
                           const ParseSegmentPlan& plan);
    // Notes the segment as done and, unless another thread is at it, appends
    // the data of every segment from 2 on that parsed all its blocks to "b_"
    // once segment 1 is done, while the others are still parsed.
    static void writeDoneSegments(SegmentQueue& queue, std::size_t segment);
    // Asks the pool for count threads that take segments: those waiting in
    // it at once, and of those it must start one from here, which asks for
    // the next before it takes any, so that no thread spends long starting
    // others.
    void askForThreads(ParseThreadPool::Group& threads, SegmentQueue& queue, int count);
    // Hands up to count threads waiting in the pool the taking of segments;
    // how many it found.
    int wakeWaiting(ParseThreadPool::Group& threads, SegmentQueue& queue, int count);
    // Runs segments from the queue until none is left; with waitForPage,
    // only once the queue's gate is open.
    static void takeSegments(SegmentQueue& queue, bool waitForPage);
    // Writes the later segments' block data to "b_" as far as every segment
    // before wrote all its blocks; false, with the cause put before the
    // text, when block data could not be written.
    bool publishSegments(ParseSegmentPlan& plan, const std::vector<Parameter>& passes, std::string& text);
    // What one pass over the blocks in order would have told after a
    // segmented run: whether it failed, its information text, and how many
    // blocks from block 0 it would have parsed.
    bool composeSegmentOutcome(const std::vector<Parameter>& passes, const ParseSegmentPlan& plan,
                               std::string& text, int& reached) const;
    // Whether one pass would parse block of a segmented run, having spent
    // total on the blocks before it, and why not: over the budget, the
    // block's pass failed there, or it was not parsed (a cancel).
    enum class BlockStop { Parsed, OverBudget, Failed, NotParsed };
    BlockStop stopBefore(int block, std::uint64_t total, const Parameter& pass) const;
    // Everything a pass needs, its local service only when asked for.
    Parameter makeParameter(bool forward, int startBlock, const std::string& prefix, bool withLocalService = true);

    // The pass's blocks in its direction: the forward pass from the start block
    // to the last, locating and reporting the reader's page on the way; the
    // backward pass from the block before the start block down to block 0.
    static void runPass(Parameter& parameter);
    static bool parserFileHandler(int block, Parameter& parameter, XHTMLParser& parser, BookReader& reader);
    // Reads the block's file (from resume when given), keeping the resume
    // points a whole read noted when the model has none for the block; false
    // when the file cannot be read at all.
    static bool readBlockFile(int block, Parameter& parameter, XHTMLParser& parser, const FileService& file,
                              const std::string* document, const ResumePoint* resume);
    // Whether the anchored block's part from resume came out as its whole
    // parse does: the anchor reached and as many paragraphs as its block data holds.
    static bool resumedAsWhole(int block, const Parameter& parameter, const BookReader& reader);
    // Brings the pages before the anchor (head) in below the anchored block's page 0.
    static void joinHead(int block, Parameter& parameter, BookReader& reader, const BookModel::PageMap& head);
    // What the block just parsed listed for the layout: its anchors, the
    // images the pass listed from imagesBefore on, and its read problem.
    static void keepBlockRecords(int block, Parameter& parameter, const BookReader& reader,
                                 std::size_t imagesBefore, const std::string& readProblem);
    // After block has been paginated: the block itself once the reader's page
    // is found (the page is then reported), its block and page then in block
    // and page; -1 while it is not found.
    static int checkArrivedCurrentPosition(int& block, int& page, const Parameter& parameter);
    static int checkPosition(int& block, int& page, const Parameter& parameter, const BookModel::PageMap& pages);
    // Reports the reader's page when it is found after block has been paginated.
    static void reportWhenFound(int block, Parameter& parameter);
    // Whether the page is the last one the pass has paginated, with blocks
    // of the book still to come.
    static bool isLastPaginated(int block, int page, const Parameter& parameter);
    // Tells the host that the page after the reported one can be shown.
    static void tellNextPageReady(Parameter& parameter);
    // Page page of the block being parsed has just started. Once the page
    // holding the reader's position and the page after it are closed, the
    // block so far is published and that page reported, while the rest of
    // the block is still parsed: the reading engine looks a little past a
    // page's end to lay out its last line. Later pages of that block are
    // published as they start, for the turns that follow. So is the block
    // after a reported page that ended its block, once its first page and
    // the one after it are closed: the host is told it can show that page.
    static void followPageStart(int page, Parameter& parameter, BookReader& reader);
    // The first segment's pass, its own blocks done without finding the
    // reader's page, looks on through the later segments' blocks in order as
    // they are done, as one pass would, up to the blocks the host can read.
    // Without waiting, it looks through those parsed already and stops at
    // the first block that is not.
    static void locateInFollowingBlocks(Parameter& parameter, bool wait = true);
    // After a segment is done: the reader's page, when the first segment
    // did not hold it, from the segments parsed so far.
    static void lookForReadersPage(SegmentQueue& queue);
    // Tells the first segment's pass that a later segment has stopped.
    static void endProgress(Progress& progress);
    // Lets no thread take a segment any more; the ones never taken end.
    static void closeQueue(SegmentQueue& queue);
    static std::string overBudgetText(std::uint64_t budget, const std::string& fileName);
    // Ends the pass as failed, with the cause as its failure text.
    static void failPass(Parameter& parameter, const std::string& cause);

    void combineAddressPageIndex(int startBlock);
    // The start of the page that shows the reader's place in the layout the
    // model holds, or the place itself when that page is not known.
    Position shownPageStart(const Position& start);
    // For a re-layout from inside a block: the block becomes the anchored
    // one, and the resume point before the anchor is chosen (the saved
    // points are read when the model has none for the block).
    void anchorAt(const Position& start);
    // Saves the model's resume points when this run noted new ones.
    void saveResumePoints();
    void makePageIndex();
    // The layout of this run's reading area, font and book, or an empty key.
    std::string makeLayoutKey();
    // Checks the saved layout's head; false when there is none to trust.
    bool loadLayout();
    // Fills the pages from the checked layout, from the start block on until
    // the reader's page is found and reported as the forward pass would
    // report it, then the rest of the book, and rebuilds what the passes
    // would have listed. False as soon as a block's part does not hold.
    bool reportFromLayout(int startBlock);
    // The blocks' tables made, their paragraphs from the parse cache and
    // pages from the layout.
    bool fillFromLayout(int first, int last);
    // After a layout part that did not hold: the run paginates as without
    // a layout, the blocks' tables made afresh.
    void dropLayout(int startBlock);
    // The information text the passes would have left: the read problems
    // the layout kept, in each pass's order.
    void noteLayoutReadProblems(int startBlock);
    void saveLayout();
    // For a run whose forward pass found no page at or after the reader's
    // position (it lies in empty blocks at the end): the last page that starts
    // at or before it, else the first page; none for a book without pages.
    void reportPageWithoutPass();
    void saveCache();

    std::vector<std::string> dataFilePaths() const;
    bool isCancelled() const { return model->getOver(); }
    // The anchored block of a re-layout from inside it (-1: none), the
    // resume point the forward pass begins it at, and what the passes noted.
    int anchorBlock = -1;
    long long anchorPosition = -1;
    std::optional<ResumePoint> resumePoint;
    std::vector<std::string> anchoredAddresses;
    std::atomic<bool> pointsNoted{false};
    std::uint64_t budget = 0;
    std::atomic<std::uint64_t> spent{0};
    // Content bytes of each block (from withinBudget), for the segments.
    std::vector<std::uint64_t> blockSizes;
    // The threads and the first block of each segment of a block-0 run: one
    // thread and {0} for one pass.
    int segmentThreads = 1;
    std::vector<int> segmentStarts{0};
    // Whether the run is divided: blocks from the second segment's first on
    // go to "b_".
    bool segmented() const { return segmentStarts.size() > 1; }
    // Each block's cost of the budget in a segmented run.
    std::vector<std::uint64_t> blockCosts;
    void setInformation(const std::string& text);

    bool debug;
    std::string* information;
    AppLogger* logger;
    const std::string tag = "BookParseWorkService";
    Book* book;
    BookModel* model = nullptr;
    bool isSaveData = false;
    bool partReported = false;
    // What reading the table of contents beside the run's work threw.
    std::exception_ptr catalogFailure;
    // Reads the table of contents, installs it in the model and tells the
    // host; beside the passes, so that the host shows it with the first page.
    void installCatalog();
    std::atomic<bool> catalogInstalled{false};
    bool layoutLoaded = false;
    std::unique_ptr<BookLayoutCacheService> layout;
    // The parse cache whose paragraph tables wait for the layout's blocks;
    // null when the model has them all.
    std::unique_ptr<BookDataCacheService> dataCache;
    // The key a layout load was checked against: the parse cache file it
    // stamps is not written again in such a run, so the save uses it too.
    std::string checkedLayoutKey;
    // What the passes listed per block, for the layout.
    std::vector<BookLayoutCacheService::BlockRecords> blockRecords;
    bool firstOpen;
    long long position;
    std::string chapterPrefix;
    ClientService* client;
    PlatformType platformType;
    BookParseWorkHandler* handler = nullptr;
    // Copied once at the start of the run: the host's record may change while
    // the passes read it.
    ReadAreaConfig readArea;
    // Where the passes' threads come from: the shared pool, or ownPool.
    ParseThreadPool* pool;
    std::unique_ptr<ParseThreadPool> ownPool;
    int parseThreads;
    static std::atomic<int> defaultThreads;
};
