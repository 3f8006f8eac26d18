/*
 * Checks the facade a host uses to parse, cancel and clear a book, without converting a real one.
 * The fixture registers fake handlers for EPUB and TXT that share a script: it tells them what to
 * return and records what they were given. A parse therefore runs from the facade to a fake
 * handler, and its code and text come back to the caller. Book models, line-break lists and page
 * debug settings are reached through static members, so they can outlast a facade.
 */
#include "core/parse/entry/BookDataService.h"

#include "core/foundation/model/Book.h"
#include "core/foundation/model/BookModel.h"
#include "core/parse/entry/BookModelService.h"
#include "core/parse/host/ParseResult.h"
#include "core/parse/page/PageService.h"
#include "tests/core/parse/entry/FakeBookHandler.h"
#include "tests/support/CapturingLogger.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The types are written as plain numbers: 1 for EPUB, 2 for TXT, 3 for PDF and 0 for everything
// else, which pins the values as well as the choice.
struct BookTypeCase {
    const char* path;
    int type;
};

class BookTypeTable : public ::testing::TestWithParam<BookTypeCase> {};

TEST_P(BookTypeTable, ComesFromTheExtensionWithoutCase)
{
    EXPECT_EQ(BookDataService::getBookType(GetParam().path), GetParam().type) << GetParam().path;
}

// Only the last extension of the file name counts, and it has to match in full. "a.txt.bak" and
// "a.epubx" give 0, as does a dot in a folder name such as "/books.epub/noextension". An empty
// path is allowed and gives 0 too.
INSTANTIATE_TEST_SUITE_P(Paths, BookTypeTable,
                         ::testing::Values(BookTypeCase{"/books/a.txt", 2}, BookTypeCase{"/books/a.TXT", 2},
                                           BookTypeCase{"/books/a.Txt", 2}, BookTypeCase{"/books/a.tXt", 2},
                                           BookTypeCase{"/books/a.epub", 1}, BookTypeCase{"/books/a.Epub", 1},
                                           BookTypeCase{"/books/a.ePub", 1}, BookTypeCase{"/books/a.EPUB", 1},
                                           BookTypeCase{"/books/a.pdf", 3}, BookTypeCase{"/books/a.PDF", 3},
                                           BookTypeCase{"/books/a.mobi", 0}, BookTypeCase{"/books/noextension", 0},
                                           BookTypeCase{"/books.epub/noextension", 0},
                                           BookTypeCase{"/books/a.txt.bak", 0}, BookTypeCase{"/books/a.", 0},
                                           BookTypeCase{"", 0}, BookTypeCase{"/books/a.epubx", 0}));

// A book at a path inside a temporary folder, with a fake host, fake handlers
// for EPUB and TXT, and its model cleared afterwards.
class BookDataServiceTest : public ::testing::Test {
protected:
    BookDataServiceTest() : handlers(script, {Book::EpubType, Book::TxtType})
    {
        book.bookId = "entry-test-book";
        book.path = folder.file("b1.epub");
        book.bookType = Book::EpubType;  // as the full facade of the open book left it
    }
    // A model can outlive the facade that made it. Clearing it here keeps it from the next test,
    // which uses the same book id.
    ~BookDataServiceTest() override { BookModel::clearBookModel(&book); }

    TempDir folder;
    Book book;
    // Declared before the handlers, which receive it in their constructor, and so also destroyed
    // after them.
    FakeHandlerScript script;
    ScopedFakeHandlers handlers;
};

} // namespace

// The facade with a client overwrites the book's type with the one its path implies. The light
// one, made without a template or client, leaves the type alone even when the path disagrees.
TEST_F(BookDataServiceTest, FullFacadeTakesTheTypeFromThePath)
{
    book.path = folder.file("b1.txt");
    book.bookType = Book::EpubType;
    FakeClientService client(book, folder.path());
    BookDataService facade(&book, "/tmpl/xhtml.temp", &client, false);
    EXPECT_EQ(book.bookType, Book::TxtType);

    Book light;
    light.path = "/x/a.txt";
    light.bookType = Book::EpubType;
    BookDataService lightFacade(&light, false);
    EXPECT_EQ(light.bookType, Book::EpubType);
}

TEST_F(BookDataServiceTest, ParseHandsPositionFlagPlatformAndContextToTheHandler)
{
    FakeClientService client(book, folder.path());
    BookDataService facade(&book, "/tmpl/xhtml.temp", &client, true);
    std::string information;

    EXPECT_FALSE(facade.getParseFinish());
    // The position is larger than 32 bits can hold, so any narrowing on the way to the handler
    // would change the recorded value.
    EXPECT_EQ(facade.parse(200000300004LL, true, Mac, &information), ParseResult::Success);
    EXPECT_TRUE(facade.getParseFinish());
    EXPECT_TRUE(information.empty());
    EXPECT_EQ(script.readPositions, (std::vector<long long>{200000300004LL}));
    EXPECT_EQ(script.readFirstOpens, (std::vector<bool>{true}));
    EXPECT_EQ(script.platformsSeen, (std::vector<PlatformType>{Mac}));
    EXPECT_EQ(BookModel::getPlatformType(), Mac);
    EXPECT_EQ(script.templatePath, "/tmpl/xhtml.temp");
    EXPECT_EQ(script.client, &client);
    // The handler gets the caller's own string, not a copy, so what it writes there is seen
    // directly by the caller.
    EXPECT_EQ(script.information, &information);
    EXPECT_TRUE(script.debug);
    // A fresh handler per parse, destroyed through its base on return.
    EXPECT_EQ(script.made, 1);
    EXPECT_EQ(script.destroyed, 1);

    // The same facade can parse again. The counters rise to 2 because the first handler is not
    // reused, and the new flag is added behind the first one.
    EXPECT_EQ(facade.parse(0, false, Windows, &information), ParseResult::Success);
    EXPECT_EQ(script.readFirstOpens, (std::vector<bool>{true, false}));
    EXPECT_EQ(script.made, 2);
    EXPECT_EQ(script.destroyed, 2);
}

TEST_F(BookDataServiceTest, HandlerCodesAndTextsReachTheCaller)
{
    FakeClientService client(book, folder.path());
    BookDataService facade(&book, "", &client, false);
    const struct {
        int code;
        const char* text;
    } cases[] = {{ParseResult::NoPackage, "Can't find opf !!"},
                 {ParseResult::PackageUnreadable, ""},
                 {ParseResult::BlockFailed, "parse error at line 3"},
                 {ParseResult::ThreadFailed, ""},
                 {ParseResult::Cancelled, ""}};
    // One facade serves all the cases, so a failed parse must not block the next. The finished
    // flag has to be true after failures and cancellation as well, since it marks the end of the
    // parse and not its success.
    for (const auto& c : cases) {
        script.readResult = c.code;
        script.readInformation = c.text;
        std::string information;
        EXPECT_EQ(facade.parse(0, true, Mac, &information), c.code);
        EXPECT_EQ(information, c.text);
        EXPECT_TRUE(facade.getParseFinish());
    }
}

TEST_F(BookDataServiceTest, NoHandlerOrFailedInitGives399WithInitError)
{
    FakeClientService client(book, folder.path());
    // PDF is a recognised type without a registered handler, while MOBI has no type at all. Both
    // must end in the same way. A facade is made for each name because the type is taken from the
    // path at construction.
    for (const char* name : {"b1.pdf", "b1.mobi"}) {
        book.path = folder.file(name);
        BookDataService facade(&book, "", &client, false);
        std::string information;
        EXPECT_EQ(facade.parse(0, true, Mac, &information), ParseResult::InitError) << name;
        EXPECT_EQ(information, "Init error !!");
    }
    EXPECT_EQ(script.made, 0);
    EXPECT_EQ(BookModel::findBookModel(&book), nullptr) << "the model is left as it was";

    book.path = folder.file("b1.epub");
    // Now a handler exists but its init reports failure. The caller sees the same code and text as
    // with no handler, and the read step must not be reached.
    script.initResult = false;
    BookDataService facade(&book, "", &client, false);
    std::string information;
    EXPECT_EQ(facade.parse(0, true, Mac, &information), ParseResult::InitError);
    EXPECT_EQ(information, "Init error !!");
    EXPECT_EQ(script.inits, 1);
    EXPECT_TRUE(script.readPositions.empty());
}

TEST_F(BookDataServiceTest, ANullBookGives399)
{
    ScopedCapturingLogger capture;
    BookDataService facade(nullptr, "", nullptr, false);
    std::string information;
    EXPECT_EQ(facade.parse(0, true, Mac, &information), ParseResult::InitError);
    EXPECT_EQ(information, "Init error !!");
    // Counted after construction and one parse, before cancel and clear run, so those two calls
    // have no part in the number.
    EXPECT_EQ(capture.log().count("BookStructService book is null !!"), 1u);
    // With no book there is nothing to cancel or clear, yet both calls must return normally.
    EXPECT_EQ(facade.cancel(), 0);
    facade.clear();
}

TEST_F(BookDataServiceTest, ANullInformationTextIsAllowed)
{
    book.path = folder.file("b1.pdf");
    BookDataService facade(&book, "", nullptr, false);
    // This path fails and so has a text to deliver, which makes it the case where a null pointer
    // would be written through if it were not checked.
    EXPECT_EQ(facade.parse(0, true, Mac, nullptr), ParseResult::InitError);
}

TEST_F(BookDataServiceTest, AClosedFacadeCancelsAndReportsCancelled)
{
    FakeClientService client(book, folder.path());
    BookDataService facade(&book, "", &client, false);
    // Closing comes before the parse, so the parse must stop ahead of the handler's read and still
    // count as finished.
    facade.setClose(true);
    std::string information;
    EXPECT_EQ(facade.parse(0, true, Mac, &information), ParseResult::Cancelled);
    EXPECT_TRUE(facade.getParseFinish());
    EXPECT_TRUE(script.readPositions.empty());
    // findBookModel gives null when there is no model and does not make one, so this shows that
    // the parse itself left a model behind with its cancel flag set.
    std::shared_ptr<BookModel> model = BookModel::findBookModel(&book);
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->getOver());
}

TEST_F(BookDataServiceTest, CancelOnlySetsTheFlag)
{
    FakeClientService client(book, folder.path());
    BookDataService facade(&book, "", &client, false);
    EXPECT_EQ(facade.cancel(), 0);
    // The cancel flag lives on the model, where a parse running elsewhere can see it. Cancelling
    // does not start a read.
    EXPECT_TRUE(BookModel::getBookModel(&book)->getOver());
    EXPECT_TRUE(script.readPositions.empty());
}

TEST_F(BookDataServiceTest, LightFacadeCancelsAndClearsWithoutAClient)
{
    // Gives the model some content first, so that clear has something real to drop.
    BookModel::getBookModel(&book)->getHtmlFileNames()->push_back("c1.xhtml");
    BookDataService light(&book, false);
    EXPECT_EQ(light.cancel(), 0);
    EXPECT_TRUE(BookModel::getBookModel(&book)->getOver());
    light.clear();
    // Clearing goes through a handler too, made with a null client and an empty template path
    // because the light facade has neither. A handler's clear therefore cannot count on them.
    EXPECT_EQ(script.clears, 1);
    EXPECT_EQ(script.client, nullptr);
    EXPECT_TRUE(script.templatePath.empty());
    EXPECT_EQ(BookModel::findBookModel(&book), nullptr);
}

TEST_F(BookDataServiceTest, ClearAndClearMemoryHaveTheSameEffect)
{
    BookDataService light(&book, false);
    BookModel::getBookModel(&book);
    light.clearMemory();
    EXPECT_EQ(script.clears, 1);
    EXPECT_EQ(BookModel::findBookModel(&book), nullptr);
    // The first clear removed the model, so a new one is made to give the second call the same
    // starting point.
    BookModel::getBookModel(&book);
    light.clear();
    EXPECT_EQ(script.clears, 2);
    EXPECT_EQ(BookModel::findBookModel(&book), nullptr);
}

TEST_F(BookDataServiceTest, DebugModeLogsTheWordSpaceAndThePosition)
{
    ScopedCapturingLogger capture;
    FakeClientService client(book, folder.path());
    // A recognisable value, so that the log line shows the setting was read from this client's
    // area.
    client.area().wordSpace = 7;
    BookDataService facade(&book, "", &client, true);
    std::string information;
    facade.parse(300000000002LL, true, Mac, &information);
    // The texts are matched literally, including the two spaces before the 7, and each must be
    // logged exactly once.
    EXPECT_EQ(capture.log().count("BookStructService OEBPlugin readModel readAreaConfig->wordSpace :  7"), 1u);
    EXPECT_EQ(capture.log().count("BookStructService OEBPlugin::readModel strNumber : 300000000002"), 1u);
}

TEST_F(BookDataServiceTest, AnEscapingExceptionFailsTheParseInsteadOfTheThread)
{
    // Takes the place of the fixture's EPUB factory and throws while the handler is still being
    // made, so there is no handler that could report the failure itself.
    BookStructService::registerHandlerFactory(Book::EpubType, [](const BookStructService::HandlerContext&)
                                                                  -> std::unique_ptr<AbstractBookStructHandler> {
        throw std::runtime_error("out of memory while converting");
    });
    FakeClientService client(book, folder.path());
    BookDataService facade(&book, "", &client, false);
    std::string information;
    // The exception must stop inside parse: it becomes the code for a failed block, its message
    // becomes the information text, and the parse still counts as finished.
    EXPECT_EQ(facade.parse(0, true, Mac, &information), ParseResult::BlockFailed);
    EXPECT_EQ(information, "out of memory while converting");
    EXPECT_TRUE(facade.getParseFinish());
}

// The lists are static and the first pair wins, so this test depends on no other pair having been
// set earlier in the same process.
TEST(BookModelService, LineBreakListsAreSetOnceAndKeptAfterwards)
{
    ScopedCapturingLogger capture;
    const std::vector<std::string> head{"。", ".", ",", "，"};
    const std::vector<std::string> tail{"“", "(", "《"};
    BookDataService::init(head, tail);
    EXPECT_EQ(BookModel::notRowHeadCharVector, head);
    EXPECT_EQ(BookModel::notRowTailCharVector, tail);

    // Repeating the same lists is harmless and silent. Only the differing pair below is logged,
    // and it is dropped without changing the lists.
    BookDataService::init(head, tail);
    EXPECT_EQ(capture.log().count("already set"), 0u);
    BookModelService::init({"x"}, {"y"});
    EXPECT_EQ(BookModel::notRowHeadCharVector, head);
    EXPECT_EQ(BookModel::notRowTailCharVector, tail);
    EXPECT_EQ(capture.log().count("BookModelService line-break lists already set"), 1u);
}

TEST(BookDataService, PageDebugReachesThePaginatorSettings)
{
    // The settings are static, so they apply to the whole process and not to one book. The
    // negative block index must arrive unchanged.
    BookDataService::setPageDebug(-18, 30, 33, true);
    EXPECT_EQ(PageService::debugBlockIndex.load(), -18);
    EXPECT_EQ(PageService::startParagraphIndex.load(), 30);
    EXPECT_EQ(PageService::endParagraphIndex.load(), 33);
    EXPECT_TRUE(PageService::isShowWordInfo.load());
    // Switches the word display off again, which also keeps it from staying on for tests that run
    // later.
    BookDataService::setPageDebug(-18, 30, 33, false);
    EXPECT_FALSE(PageService::isShowWordInfo.load());
}
