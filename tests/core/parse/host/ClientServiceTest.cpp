/*
 * Pins down how the fake host behaves when it is used through the ClientService interface: the
 * paths it derives from a book, the reading area it reports, and the calls it records. Calls go in
 * through a base reference, and the results are read back from the fake itself.
 */
#include "core/parse/host/ClientService.h"

#include "core/foundation/model/Book.h"
#include "core/parse/host/Times.h"
#include "tests/support/FakeClientService.h"
#include "tests/support/FakeTimes.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

// The test host follows the reading engine's path rules.
TEST(ClientService, FakeHostNamesFilesAfterTheBookStem)
{
    TempDir folder;
    Book book;
    book.path = "/library/books/0a1b2c.epub";
    FakeClientService fake(book, folder.path());
    ClientService& client = fake;

    EXPECT_EQ(client.getCachePath(), folder.path() + "/");
    // The cache path already ends in a slash and another is added before the file name, hence the
    // double slash. The prefix goes in front of the stem, so "a_" and "0a1b2c" give
    // "a_0a1b2c.cache".
    EXPECT_EQ(client.getDataPath("a_"), folder.path() + "//a_0a1b2c.cache");
    EXPECT_EQ(client.getDataPath("b_"), folder.path() + "//b_0a1b2c.cache");
    EXPECT_EQ(client.getBookParseResultCachePath(), folder.path() + "//0a1b2c.p");
    EXPECT_EQ(client.getMD5(book.path), "0a1b2c");
    EXPECT_TRUE(std::filesystem::is_directory(folder.file("0a1b2c")));
    const ReadAreaConfig* area = client.getReadAreaConfig();
    EXPECT_EQ(area->readWidth, area->width - 2 * area->sideMargin);
    EXPECT_EQ(area->readHeight, area->height - 130);
    EXPECT_EQ(area->wordSpace, 3);
}

TEST(ClientService, FakeHostRecordsNotificationsAndHandsOutServices)
{
    TempDir folder;
    Book book;
    book.path = folder.file("b.txt");
    FakeClientService fake(book, folder.path());
    fake.setJpegSize("a.jpg", 3, 4);
    ClientService& client = fake;

    client.finishPart(new PageIndexHandle(5, 2));
    client.finishAll(true);
    client.setAsynchronous(true);
    // The create and get calls return raw pointers that the caller must delete, so each is wrapped
    // at once.
    std::unique_ptr<LocalService> local(client.createLocalService());
    std::unique_ptr<ReaderImageSizeHY> size(local->getImageSize(&book, book.path, "a.jpg"));
    EXPECT_EQ(size->width, 3);

    // Asserted rather than expected, because indexing an empty list on the next lines would be
    // undefined.
    ASSERT_EQ(fake.finishPartCalls().size(), 1u);
    EXPECT_EQ(fake.finishPartCalls()[0].handle.blockIndex, 5);
    EXPECT_EQ(fake.finishPartCalls()[0].handle.pageIndex, 2);
    // The matching id shows the notification was recorded on the calling thread.
    EXPECT_EQ(fake.finishPartCalls()[0].thread, std::this_thread::get_id());
    ASSERT_EQ(fake.finishAllCalls().size(), 1u);
    EXPECT_TRUE(fake.finishAllCalls()[0].firstOpen);
    EXPECT_EQ(fake.asynchronousCalls(), 1);
    EXPECT_EQ(fake.localServicesCreated(), 1);

    std::unique_ptr<Times> times(client.getTimes());
    times->startTime();
    // The downcast holds only because this host hands out a FakeTimes. Advancing by 42 moves both
    // the elapsed result and the system time, which goes from 1000 to 1042.
    static_cast<FakeTimes&>(*times).advance(42);
    EXPECT_EQ(times->getResult("parse : "), "parse : 42");
    EXPECT_EQ(times->getSystemTime(), 1042);
}
