/*
 * Checks the object that stands between a parse and the reading window: it names a book's cache
 * files, passes on the parse's reports, and supplies the reading area, text measuring and timers.
 * The fixture joins a fake facade to real settings and a recording read area, then builds clients
 * over one shared book, so a test calls the client and looks at what reached the fakes. Cache
 * names depend on the library folder held in static application paths, which a scope object sets
 * for the length of a test. One test runs a real TXT conversion through the client, and the last
 * one exercises the timer by itself.
 */
#include "reader/engine/open/ReaderClientService.h"

#include "app/foundation/config/AppPaths.h"
#include "core/foundation/model/Book.h"
#include "core/parse/host/FirstPageHold.h"
#include "core/parse/host/LocalService.h"
#include "core/parse/host/Times.h"
#include "core/parse/txt/TxtService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/local/TextMeasure.h"
#include "reader/engine/open/QTTimes.h"
#include "tests/reader/engine/support/FakeReadService.h"
#include "tests/reader/engine/support/ParseReportReadArea.h"
#include "tests/support/SourceFiles.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/TestDatabase.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <thread>

namespace {

std::string md5(const QString& text)
{
    // The digest is taken over the UTF-8 bytes and written as lower-case hex, so expected names
    // must match in letter case too.
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex().toStdString();
}

// The library folder as the application sets it up, restored afterwards.
class LibraryFolder {
public:
    // The old paths are read in the initialiser list, before the body overwrites them.
    LibraryFolder(const QString& base, const QString& files)
        : oldBase(AppPaths::basePath()), oldFiles(AppPaths::filePath())
    {
        AppPaths::setBasePath(base);
        AppPaths::setFilePath(files);
    }
    // Scopes may nest: the inner one puts back the outer one's folders, then the outer one puts
    // back what stood before both.
    ~LibraryFolder()
    {
        AppPaths::setBasePath(oldBase);
        AppPaths::setFilePath(oldFiles);
    }

private:
    QString oldBase;
    QString oldFiles;
};

class ReaderClientServiceTest : public ::testing::Test {
protected:
    ReaderClientServiceTest()
    {
        // The facade holds plain pointers into the fixture. It is declared after both members, so
        // it is destroyed before them.
        facade.config = &settings;
        facade.readArea = &area;
        settings.setDefaultFontName("WenQuanYi Micro Hei");
        settings.setReaderAreaSize(QSize(1000, 800));
    }

    // Each call rewrites the path of the one shared book, whose address every client gets, so work
    // with one book path at a time.
    std::unique_ptr<ReaderClientService> clientFor(const std::string& bookPath, const std::string& cache = "/cache")
    {
        book.path = bookPath;
        return std::make_unique<ReaderClientService>(&book, &facade, cache);
    }

    // Declared first, so the database is there before the settings are built and goes after them.
    TestDatabase database;
    Book book;
    ConfigCoreService settings{"7", "42", nullptr};
    ParseReportReadArea area;
    FakeReadService facade;
};

TEST_F(ReaderClientServiceTest, LibraryFilesKeepTheirNamesAsCacheStems)
{
    LibraryFolder library("/lib/", "bp/");
    // The stem drops just the last suffix, so a.b.epub gives a.b, and a name with no suffix stays
    // whole. Doubled slashes and "." steps must not turn a library file into a foreign one.
    const struct {
        std::string path;
        std::string stem;
    } cases[] = {
        {"/lib/bp/0a1b.epub", "0a1b"},
        {"/lib/bp/a.b.epub", "a.b"},
        {"/lib/bp/noextension", "noextension"},
        {"/lib//bp/./0a1b.epub", "0a1b"},
        // A name without a stem would give every such book one cache.
        {"/lib/bp/.epub", md5("/lib/bp/.epub")},
        // Below the library folder is not in it.
        {"/lib/bp/sub/0a1b.epub", md5("/lib/bp/sub/0a1b.epub")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(clientFor(c.path)->getMD5(c.path), c.stem);
    }

    auto client = clientFor("/lib/bp/0a1b.epub");
    // The folder was given as "/cache", so the client adds the closing slash that the names below
    // are appended to.
    EXPECT_EQ(client->getCachePath(), "/cache/");
    EXPECT_EQ(client->getBookParseResultCachePath(), "/cache/0a1b.p");
    EXPECT_EQ(client->getDataPath("a_"), "/cache/a_0a1b.cache");
    EXPECT_EQ(client->getDataPath("b_"), "/cache/b_0a1b.cache");
    // One or two closing slashes must end in the same path as none, or one book would get
    // differently spelled cache names.
    for (const std::string cache : {"/cache/", "/cache//"}) {
        EXPECT_EQ(clientFor("/lib/bp/0a1b.epub", cache)->getBookParseResultCachePath(), "/cache/0a1b.p") << cache;
    }
}

TEST_F(ReaderClientServiceTest, AnyOtherBookIsNamedByTheDigestOfItsAbsolutePath)
{
    LibraryFolder library("/lib/", "bp/");
    const std::string first = clientFor("/home/a/book.epub")->getMD5("/home/a/book.epub");
    const std::string second = clientFor("/home/b/book.epub")->getMD5("/home/b/book.epub");
    EXPECT_EQ(first, md5("/home/a/book.epub"));
    // An MD5 digest has 16 bytes, written as two hex digits each.
    EXPECT_EQ(first.size(), 32u);
    // Both files are called book.epub, so the folder has to count in the name.
    EXPECT_NE(first, second);
    EXPECT_EQ(clientFor("/home/a/book.epub")->getBookParseResultCachePath(), "/cache/" + first + ".p");

    // A bare file name is taken against the working folder, never an empty stem.
    const std::string bare = clientFor("book.epub")->getMD5("book.epub");
    EXPECT_EQ(bare, md5(QDir::current().absoluteFilePath("book.epub")));

    // Without a library folder set up, no file is a library file.
    LibraryFolder none("", "");
    EXPECT_EQ(clientFor("/lib/bp/0a1b.epub")->getMD5("/lib/bp/0a1b.epub"), md5("/lib/bp/0a1b.epub"));
}

TEST_F(ReaderClientServiceTest, TxtChaptersGoIntoTheFolderOfTheCacheStemInsideTheCache)
{
    namespace fs = std::filesystem;
    TempDir dir;
    LibraryFolder library(QString::fromStdString(dir.file("lib/")), "bp/");
    const QString cache = QString::fromStdString(dir.file("cache"));
    // Names that would leave the cache folder or meet another book's folder
    // if the file name chose the folder.
    const std::string books[] = {"a/..txt", "a/...txt", "a/my book.txt", "a/book.txt", "b/book.txt", "lib/bp/...txt",
                                 "lib/bp/0a1b.txt"};
    std::set<QString> folders;
    for (const std::string& name : books) {
        SCOPED_TRACE(name);
        const std::string path = dir.write(name, "第一章\n正文\n");
        // The static function gets no client, yet must arrive at the same stem as getMD5 below,
        // since the chapters are looked for in this folder.
        const QString folder = ReaderClientService::txtChapterFolder(cache, path);
        ASSERT_FALSE(folder.isEmpty());
        // Cutting ".txt" from "..txt" leaves "." and from "...txt" leaves "..", which as folder
        // names would mean the cache itself or its parent. The folder must therefore sit directly
        // in the cache.
        EXPECT_EQ(QFileInfo(folder).path(), QDir::cleanPath(cache));
        EXPECT_TRUE(folders.insert(folder).second) << "a folder shared by two books";
        QDir().mkpath(folder);

        auto client = clientFor(path, cache.toStdString());
        const std::string stem = client->getMD5(path);
        EXPECT_EQ(QFileInfo(folder).fileName().toStdString(), stem);
        std::string information;
        TxtService service(&book, SourceFiles::xhtmlTemplate(), client.get(), Mac, &information, false);
        ASSERT_TRUE(service.init()) << information;
        // The chapter files are looked for after this call, not straight after init.
        service.finishConversion();
        EXPECT_TRUE(fs::exists(folder.toStdString() + "/" + stem + "_1.html"));
        EXPECT_TRUE(fs::exists(folder.toStdString() + "/" + stem + ".d"));
    }
    EXPECT_EQ(folders.count(QString::fromStdString(dir.file("cache/0a1b"))), 1u) << "a library file keeps its name";
    // Nothing was written beside the books but inside the cache folder.
    for (const auto& entry : fs::recursive_directory_iterator(dir.path())) {
        const std::string relative = fs::relative(entry.path(), dir.path()).string();
        if (entry.is_regular_file()) {
            const bool book = std::find(std::begin(books), std::end(books), relative) != std::end(books);
            // Searching backwards from position 0 can match just at the start, so this is a prefix
            // test.
            EXPECT_TRUE(book || relative.rfind("cache/", 0) == 0) << relative;
        }
    }
}

TEST_F(ReaderClientServiceTest, ReportsGoToTheWindowAndTheHandlePassesToIt)
{
    auto client = clientFor("/lib/bp/0a1b.epub");
    // The test does not delete the handle, because finishPart takes it over.
    auto* handle = new PageIndexHandle(2, 5);
    client->finishPart(handle);
    client->finishAll(true);
    client->finishAll(false);
    ASSERT_EQ(area.finishParts().size(), 1u);
    // Comparing addresses shows that the window got this very handle and not a copy.
    EXPECT_EQ(area.finishParts()[0].handle, handle);
    EXPECT_EQ(area.finishAlls(), (std::vector<bool>{true, false}));

    // Without a window the handle is freed here (the leak check would see it).
    facade.readArea = nullptr;
    // The client was built while a window was set, so it has to look at the facade's pointer when
    // it reports. The count staying at 1 shows that nothing reached the old window.
    client->finishPart(new PageIndexHandle(0, 0));
    client->finishAll(true);
    EXPECT_EQ(area.finishParts().size(), 1u);
    client->setAsynchronous(true);
}

TEST_F(ReaderClientServiceTest, TheParsesHoldOnItsLaterWorkGoesToTheFacadeWhileAWindowShowsThePage)
{
    auto client = clientFor("/lib/bp/0a1b.epub");
    int released = 0;
    // The callback counts releases. The test keeps no reference of its own, so the count stays 0
    // for as long as the facade's list holds the last one.
    client->holdFirstPage(std::make_shared<FirstPageHold>([&released] { ++released; }));
    ASSERT_EQ(facade.holds.size(), 1u);
    EXPECT_EQ(released, 0);
    facade.holds.clear();
    EXPECT_EQ(released, 1);

    // Without a window no page is shown: the hold goes at once.
    facade.readArea = nullptr;
    client->holdFirstPage(std::make_shared<FirstPageHold>([&released] { ++released; }));
    EXPECT_TRUE(facade.holds.empty());
    EXPECT_EQ(released, 2);
}

TEST_F(ReaderClientServiceTest, TheReadingAreaIsTakenOncePerParse)
{
    auto client = clientFor("/lib/bp/0a1b.epub");
    // Kept by value, so the later change of text size cannot alter what is expected.
    const ReadAreaConfig expected = settings.getCurrentReadAreaConfig();
    ReadAreaConfig* area = client->getReadAreaConfig();
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(area->width, expected.width);
    EXPECT_EQ(area->fontSize, 18);

    settings.setTextSize(30);
    EXPECT_EQ(client->getReadAreaConfig()->fontSize, 18) << "a running parse keeps its area";
    // Taking the area again refills the same object: the pointer from before stays valid and now
    // reads 30 in place of 18.
    client->takeReadArea();
    EXPECT_EQ(client->getReadAreaConfig(), area);
    EXPECT_EQ(area->fontSize, 30);
}

TEST_F(ReaderClientServiceTest, LocalServicesMeasureInTheReadingFontAndTimesAreNew)
{
    auto client = clientFor("/lib/bp/0a1b.epub");
    // The caller owns the service it gets, as it does the timers below.
    std::unique_ptr<LocalService> local(client->createLocalService());
    ASSERT_NE(local, nullptr);
    const std::string text = "Wide \xE4\xB8\xAD\xE6\x96\x87";
    // The font name comes from the fixture's settings, so an equal width shows that the client
    // passes the reading font on.
    EXPECT_EQ(local->measureText(18, text), TextMeasure::width("WenQuanYi Micro Hei", 18, text));
    EXPECT_GT(local->measureText(18, text), 0);

    std::unique_ptr<Times> first(client->getTimes());
    std::unique_ptr<Times> second(client->getTimes());
    // Both timers are alive here, so different addresses prove two separate objects.
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(dynamic_cast<QTTimes*>(first.get()), nullptr);
}

TEST(QTTimesTest, ResultIsThePrefixAndTheMillisecondsSinceTheStart)
{
    QTTimes times;
    const long long before = QDateTime::currentMSecsSinceEpoch();
    times.startTime();
    EXPECT_LE(before, times.getSystemTime());
    // The sleep gives the result a lower bound. There is no upper bound, as a busy machine may
    // sleep longer.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const std::string result = times.getResult("parse : ");
    ASSERT_EQ(result.rfind("parse : ", 0), 0u) << result;
    // The prefix "parse : " is 8 characters long, so the rest is the number.
    const std::string digits = result.substr(8);
    ASSERT_FALSE(digits.empty());
    // Finding nothing but digits rules out a sign or a unit, and comes before the text is
    // converted to a number.
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << result;
    EXPECT_GE(std::stoll(digits), 250);
}

}  // namespace
