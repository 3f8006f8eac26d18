// The in-book search: matching and context on made paragraphs, the history,
// and whole searches on real books, run on the search's own threads.
#include "tests/reader/window/MockReaderHandler.h"
#include "tests/reader/window/OpenedWindow.h"

#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LabelWidget.h"
#include "app/foundation/widget/LineEdit.h"
#include "app/foundation/window/Dialog.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/AbstractTextStressBase.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/paragraph/TextParagraphService.h"
#include "reader/engine/parse/ParseFinishData.h"
#include "reader/window/dialog/SelectMenuUIService.h"
#include "reader/window/search/SeachHandler.h"
#include "reader/window/search/SeachHitQueue.h"
#include "reader/window/search/SeachPanelService.h"
#include "reader/window/search/SeachService.h"
#include "tests/support/Corpus.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMutexLocker>
#include <QTest>

namespace {

// A non-word element (a style change) inside the text.
class Gap : public TextElement {
public:
    // Any type other than Word would do; the type is what tells the matcher that there is no text
    // here.
    int elementType() const override { return Style; }
    QTTextStyle* getTextStyle() const override { return nullptr; }
};

// A paragraph of one-character word elements; '|' stands for a style element.
std::unique_ptr<TextParagraphService> paragraph(const QString& text)
{
    std::vector<TextElement*> elements;
    std::vector<std::unique_ptr<TextWordElement[]>> words;
    // One array with room for the whole text, made up front. The elements list points into it, so
    // it must never be reallocated; each '|' just leaves a slot unused.
    words.emplace_back(new TextWordElement[text.size()]);
    int used = 0;
    for (QChar c : text) {
        if (c == QLatin1Char('|')) {
            elements.push_back(new Gap());
            continue;
        }
        // QChar is one UTF-16 unit, so test texts must keep to characters that fit into one. A
        // surrogate pair would be torn into two broken words.
        const std::string character = QString(c).toStdString();
        TextWordElement& word = words.back()[used++];
        word.init(&character, nullptr, nullptr);
        elements.push_back(&word);
    }
    // Moving the vector moves the owning pointer and not the array, so the addresses in elements
    // stay valid inside the paragraph.
    return std::make_unique<TextParagraphService>(0, 0, true, false, std::move(elements), std::move(words),
                                                  std::vector<std::unique_ptr<TextHyperlink>>{}, nullptr, nullptr);
}

// Runs the matcher on one paragraph in the calling thread, without a window. The members depend on
// their order: pump and service both share the queue, and service also keeps a pointer to pump, so
// it must come last. "[" and "]" are the marks put round the match in the context text.
struct Scan {
    std::shared_ptr<SeachHitQueue> queue = std::make_shared<SeachHitQueue>();
    SeachHandler pump{1, queue};
    SeachService service{"[", "]", nullptr, &pump, queue};

    std::vector<Stress*> hits(const QString& target, const QString& text)
    {
        service.setTargetText(target);
        auto made = paragraph(text);
        service.compare(made.get());
        // Hits are handed over before they are taken; the test does by hand what a running search
        // does as it goes.
        queue->handOver();
        return queue->take();
    }
};

}  // namespace

TEST(SeachMatching, HitsTable)
{
    // What the less plain rows pin down: after a failed start the match is tried again one
    // character on, so "ab" in "aab" is found at 1 and "abc" in "ababc" at 2. Hits don't overlap,
    // so "aa" in "aaa" counts once. Case matters. A style element inside a match is skipped, so
    // "a|b" still holds "ab". For rows without hits, -1 is a filler that is not compared.
    struct Case {
        const char* target;
        const char* text;
        int hits;
        long long firstStart;
    } cases[] = {
        {"ab", "abxab", 2, 0}, {"ab", "aab", 1, 1},   {"Ab", "ab", 0, -1},   {"ab", "a|b", 1, 0},
        {"aa", "aaa", 1, 0},   {"诗", "唐诗三百首诗", 2, 1}, {"ab", "", 0, -1}, {"abc", "ababc", 1, 2},
    };
    for (const Case& c : cases) {
        // A new queue and matcher for each row, so no half-finished match or leftover hit passes
        // to the next.
        Scan scan;
        const std::vector<Stress*> hits = scan.hits(QString::fromUtf8(c.target), QString::fromUtf8(c.text));
        EXPECT_EQ(static_cast<int>(hits.size()), c.hits) << c.target << " in " << c.text;
        if (!hits.empty()) {
            EXPECT_EQ(hits.front()->getNumber(), c.firstStart) << c.target << " in " << c.text;
            EXPECT_EQ(hits.front()->stressType, TextPage::SearchHitType);
        }
    }
}

TEST(SeachMatching, ContextShowsTwentyCharactersEachSideAndEscapesTheBook)
{
    // The edge lies between 19 and 20: with 20 characters before the match the dots appear, with
    // 19 they don't. The last row has text on one side only and shows that the two ends are
    // decided separately.
    struct Case {
        int before;
        int after;
        bool leadingDots;
        bool trailingDots;
    } cases[] = {{20, 20, true, true}, {19, 19, false, false}, {0, 21, false, true}};
    for (const Case& c : cases) {
        Scan scan;
        const QString text = QString(c.before, QLatin1Char('x')) + "ab" + QString(c.after, QLatin1Char('y'));
        const std::vector<Stress*> hits = scan.hits("ab", text);
        ASSERT_EQ(hits.size(), 1u);
        const QString context = QString::fromStdString(hits[0]->commentcontent);
        EXPECT_EQ(context.startsWith("..."), c.leadingDots) << c.before;
        EXPECT_EQ(context.endsWith("..."), c.trailingDots) << c.after;
        EXPECT_TRUE(context.contains("[ab]"));
    }
    Scan scan;
    const std::vector<Stress*> hits = scan.hits("b", "<a>b&");
    ASSERT_EQ(hits.size(), 1u);
    // The book's own "<", ">" and "&" are escaped while the marks round the hit are put in as they
    // are. Escaping the finished string instead would also turn real markup in the marks into
    // visible text.
    EXPECT_EQ(hits[0]->commentcontent, "&lt;a&gt;[b]&amp;");
}

TEST(SeachHistory, NewestFirstSixAtMostAndNoSeparatorInside)
{
    TestDatabase database;
    ::testing::NiceMock<MockReaderHandler> handler;
    QWidget host;
    SeachPanelService search(&handler, &host, &host, nullptr, [] { return nullptr; });
    // Saving "a" again moves it to the front and adds no second entry. Every entry is followed by
    // "|", the last one too.
    for (const char* text : {"a", "b", "a"}) search.saveSeachHistory(text);
    EXPECT_EQ(handler.config.getSeachHistory(), QStringLiteral("a|b|"));
    // Eight texts have now been saved and six are kept, so the oldest two, "b" and then "a", are
    // gone.
    for (const char* text : {"c", "d", "e", "f", "g", "h"}) search.saveSeachHistory(text);
    EXPECT_EQ(handler.config.getSeachHistory(), QStringLiteral("h|g|f|e|d|c|"));
    // "|" separates the entries, so this text would come back as two, "x" and "y". It is refused
    // and the history stays unchanged.
    search.saveSeachHistory("x|y");
    EXPECT_EQ(handler.config.getSeachHistory(), QStringLiteral("h|g|f|e|d|c|"));
}

namespace {

// Non-overlapping occurrences of target in the book's text, paragraph by
// paragraph, read through the window's own paragraphs.
int plainCount(OpenedWindow& window, const std::string& target)
{
    AbstractReadService* service = window.reader->getAbstractReadService();
    ParseFinishData* data = service->getParseFinishData();
    int count = 0;
    for (int block = 0; block < data->getBlockCount(); ++block) {
        for (int index = 0; index < data->getParagraphCountInBlock(block); ++index) {
            // Taken anew for each paragraph and held until its text has been read, so the reader's
            // other threads can get in between and can't change the paragraph meanwhile.
            QMutexLocker locker(window.reader->getReaderService()->getMutex());
            Position position(block, index, 0);
            TextParagraphService* paragraph = service->loadTextParagraphService(&position);
            if (!paragraph) continue;
            std::string text;
            for (std::size_t i = 0; i < paragraph->getParagraphElementCount(); ++i) {
                TextElement* element = paragraph->getElement(static_cast<int>(i));
                if (element->elementType() == TextElement::Word) text += static_cast<TextWordElement*>(element)->text;
            }
            // Going on at the end of the match keeps the hits apart, the same as "aa" in "aaa"
            // giving one. Offsets are in bytes, which does no harm: in valid UTF-8 a whole
            // character can't match in the middle of another.
            for (std::size_t at = text.find(target); at != std::string::npos; at = text.find(target, at + target.size())) {
                ++count;
            }
        }
    }
    return count;
}

// Keeps the event loop going until the search reports its end. It is true at once when nothing is
// running, so the search must be started first.
bool searchDone(SeachPanelService* search)
{
    return OpenedWindow::waitFor([search] { return !search->isSearching(); });
}

// The database is a fixture member and the windows are locals of the tests, so each window is
// closed while the database still exists.
class SeachWindowTest : public ::testing::Test {
protected:
    TestDatabase database;
};

// Writes a UTF-8 copy of the GBK book into the folder and returns its path, or an empty string
// when the book is missing or can't be converted. The folder has to outlive any window that opens
// the copy.
std::string corpusTxt(const TempDir& folder)
{
    const std::string gbk = Corpus::book("tang300-gbk.txt");
    if (gbk.empty()) return std::string();
    const std::string utf8 = Corpus::utf8FromGbk(TempDir::read(gbk));
    return utf8.empty() ? std::string() : folder.write("tang300.txt", utf8);
}

}  // namespace

TEST_F(SeachWindowTest, HitsOnCorpusBooksEqualAPlainCount)
{
    TempDir folder;
    const std::string txt = corpusTxt(folder);
    struct Case {
        std::string book;
        const char* target;
    } cases[] = {{Corpus::book("live-manual-en.epub"), "Debian"}, {txt, "明月"}};
    for (const Case& c : cases) {
        // A skip leaves the whole test, not just this round: with only the second book missing,
        // the first has been checked but the test still counts as skipped.
        if (c.book.empty()) GTEST_SKIP() << "corpus missing";
        OpenedWindow window(c.book, "113");
        // Both counts go over the parsed blocks, so they can be compared only once the whole book
        // is in.
        ASSERT_TRUE(window.waitForWholeBook());
        SeachPanelService* search = window.reader->seachPanel();
        search->runSeach(QString::fromUtf8(c.target));
        ASSERT_TRUE(searchDone(search));
        const int expected = plainCount(window, c.target);
        // Without this, a search and a count that both found nothing would agree and pass.
        EXPECT_GT(expected, 0);
        EXPECT_EQ(search->hits().size(), expected) << c.target;
        EXPECT_EQ(search->rowCount(), expected);
        EXPECT_EQ(search->statusLabel()->text(),
                  QStringLiteral("搜索完成, 共 ") + QString::number(expected) + QStringLiteral("  条 "));
    }
}

TEST_F(SeachWindowTest, ReturnBeforeThePanelExistsBuildsItAndSearches)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(book, "113");
    ASSERT_TRUE(window.waitForWholeBook());
    SeachPanelService* search = window.reader->seachPanel();
    // The input field works before the panel is built, and that is the state this test starts
    // from.
    ASSERT_EQ(search->panel(), nullptr);
    // The spaces must be trimmed both for the search and for the history entry checked below.
    search->inputEdit()->setText(QStringLiteral("  live  "));
    QTest::keyClick(search->inputEdit(), Qt::Key_Return);
    ASSERT_NE(search->panel(), nullptr);
    EXPECT_EQ(search->currentText(), QStringLiteral("live"));
    ASSERT_TRUE(searchDone(search));
    EXPECT_GT(search->hits().size(), 0);
    EXPECT_EQ(window.reader->getConfigCoreService()->getSeachHistory(), QStringLiteral("live|"));

    // After a stop the same text can run again.
    search->runSeach(QStringLiteral("live"));
    search->stopSeach();
    search->runSeach(QStringLiteral("live"));
    // Either is right: the search runs on another thread and may already have finished. What must
    // not happen is that the second request is ignored as a repeat of the stopped one.
    EXPECT_TRUE(search->isSearching() || search->hits().size() > 0);
    ASSERT_TRUE(searchDone(search));
}

// A search asked for right after the first page of a first opening waits,
// and says so, until the whole book is read: its count is the book's. Once
// it has ended, the same text searched again runs again.
TEST_F(SeachWindowTest, ASearchDuringTheFirstOpenWaitsForTheWholeBook)
{
    const std::string book = OpenedWindow::packagingGuide();
    if (book.empty()) GTEST_SKIP() << "packaging guide missing";
    OpenedWindow window(book, "117");
    SeachPanelService* search = window.reader->seachPanel();
    QString statusAtStart;
    QObject::connect(window.reader, &ReaderWidget::pageReady, window.reader, [&] {
        // pageReady can come more than once; only the first starts the search, and the stored text
        // marks that it has.
        if (!statusAtStart.isEmpty()) return;
        // If the book were already read here, the search would have nothing to wait for and the
        // test would show nothing.
        EXPECT_FALSE(window.reader->getReaderService()->isParseReturned()) << "the first open still reads";
        search->runSeach(QStringLiteral("package"));
        // Read straight after the call, since the waiting text is replaced once the search gets
        // going.
        statusAtStart = search->statusLabel()->text();
    });
    ASSERT_TRUE(window.waitForPage());
    EXPECT_EQ(statusAtStart, QStringLiteral("正在读取全书, 读完后开始搜索..."));
    // Waited for before the book itself: a search that is still waiting for the reader must
    // already count as running.
    ASSERT_TRUE(searchDone(search));
    ASSERT_TRUE(window.waitForWholeBook());
    const int expected = plainCount(window, "package");
    // A count this large makes it plain if the search had covered just the part read when it was
    // asked for.
    EXPECT_GT(expected, 500);
    EXPECT_EQ(search->hits().size(), expected);
    EXPECT_EQ(search->statusLabel()->text(),
              QStringLiteral("搜索完成, 共 ") + QString::number(expected) + QStringLiteral("  条 "));

    search->runSeach(QStringLiteral("package"));
    EXPECT_TRUE(search->isSearching()) << "the same text runs again";
    ASSERT_TRUE(searchDone(search));
    EXPECT_EQ(search->hits().size(), expected);
}

TEST_F(SeachWindowTest, SupersededSearchesLeaveNothingBehind)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(book, "113");
    ASSERT_TRUE(window.waitForWholeBook());
    SeachPanelService* search = window.reader->seachPanel();
    search->showSearchResult();
    // Counted once, before any search runs; turning pages doesn't change the book's text.
    const int expected = plainCount(window, "the");
    for (int round = 0; round < 5; ++round) {
        // "e" is far more frequent than "the", so this search is likely still busy when the next
        // one replaces it.
        search->runSeach(QStringLiteral("e"));
        // Lets results of the first search reach the panel, so that there is something to clear
        // away.
        QCoreApplication::processEvents();
        search->runSeach(QStringLiteral("the"));
        // Pages turn while the scan decodes the book beside them.
        for (int turn = 0; turn < 5; ++turn) {
            window.reader->entryNextPage();
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(searchDone(search));
        EXPECT_EQ(search->hits().size(), expected) << "round " << round;
        // The number alone could come out right with a stale hit in the list; the content shows
        // which search a hit belongs to.
        for (Stress* hit : search->hits()) {
            ASSERT_EQ(hit->content, "the");
        }
    }
}

TEST_F(SeachWindowTest, AHitClickedInDoubleModeIsMarkedOnItsPage)
{
    WindowOptions options;
    options.pageNum = PageIndexService::DoublePage;
    options.size = QSize(1600, 900);
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(book, "113", options);
    ASSERT_TRUE(window.waitForWholeBook());
    SeachPanelService* search = window.reader->seachPanel();
    search->showSearchResult();
    search->runSeach(QStringLiteral("Debian"));
    ASSERT_TRUE(searchDone(search));
    // The loop below uses index 3, so at least four hits are needed.
    ASSERT_GT(search->hits().size(), 3);
    for (int index : {0, 3}) {
        search->gotoTargetFromSeachResult(index);
        // Locked after the jump and released at the end of the round, so it isn't held while the
        // next jump lays out a page. It keeps the page in place while its marks are counted.
        QMutexLocker locker(window.reader->getReaderService()->getMutex());
        Page* page = window.reader->getAbstractReadService()->getPage();
        int marked = 0;
        for (TextPage* side : {page->leftPage.get(), page->rightPage.get()}) {
            for (AbstractTextStressBase* mark : side->stresses) {
                // Compared by address, because other hits on the same pages have the same text.
                // The hit may lie on either side, but it must be marked exactly once over both.
                if (mark->getStress() == search->hits()[index]) ++marked;
            }
        }
        EXPECT_EQ(marked, 1) << index;
    }
    // A new search takes the old marks off the page before their hits go.
    search->runSeach(QStringLiteral("live"));
    ASSERT_TRUE(searchDone(search));
    // Forces a repaint after the old hits are gone. A mark left on the page would still point to a
    // deleted hit and be read here.
    window.reader->update();
    QCoreApplication::processEvents();
}

TEST_F(SeachWindowTest, ClosingDuringASearchEndsItFirst)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    // How far the scan has come when the window closes varies, so the closing is tried several
    // times.
    for (int round = 0; round < 3; ++round) {
        OpenedWindow window(book, "113");
        ASSERT_TRUE(window.waitForWholeBook());
        window.reader->runSeach(QStringLiteral("e"));
        // The window is destroyed at the end of this round with the search still running. There is
        // nothing to check afterwards: the test passes if the destructor stops the threads and
        // returns.
        EXPECT_TRUE(window.reader->seachPanel()->isSearching());
    }
}

TEST_F(SeachWindowTest, TheSelectionMenusSearchShowsThePanelAndSearchesTheSelection)
{
    const std::string book = Corpus::book("live-manual-en.epub");
    if (book.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(book, "113");
    ASSERT_TRUE(window.waitForWholeBook());
    // The mark's text is what the menu passes on as the search text, so it has to be a word the
    // book contains.
    Stress* selection = window.freshMark(0, 4, QStringLiteral("live"));
    window.reader->showSelectMenu(selection, false, QPoint(100, 100));
    window.reader->getSelectMenu()->actionButton(QStringLiteral("seachInBook"))->click();
    SeachPanelService* search = window.reader->seachPanel();
    ASSERT_NE(search->panel(), nullptr);
    // Starting from the menu must also bring the panel into view; having it built is not enough.
    EXPECT_TRUE(search->panel()->isVisible());
    EXPECT_EQ(search->currentText(), QStringLiteral("live"));
    ASSERT_TRUE(searchDone(search));
    EXPECT_GT(search->hits().size(), 0);
}
