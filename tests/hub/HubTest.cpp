/*
 * Checks two pieces the other widget code leans on: the service object that hands out shared
 * parts, and the fake hub that stands in for the main window. The fake is driven through its
 * handler interface, then its call log and reader table are read back directly. It keeps state
 * between calls, so the order of the calls within a test matters.
 */
#include "app/foundation/config/AppConfigService.h"
#include "hub/AppService.h"
#include "tests/support/qt/FakeHub.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QThreadPool>

#include <gtest/gtest.h>

TEST(AppServiceTest, HandsOutThePartsItWasGiven) {
    QThreadPool pool;
    // Made-up addresses that are only compared; no object lies behind them, so neither the
    // constructor nor a getter may dereference one.
    auto* appConfig = reinterpret_cast<AppConfigService*>(0x10);
    auto* userConfig = reinterpret_cast<UserConfigService*>(0x20);
    auto* resources = reinterpret_cast<ResourceService*>(0x30);
    auto* pixmaps = reinterpret_cast<PixmapService*>(0x40);
    const AppService service({&pool, appConfig, userConfig, resources, pixmaps, QStringLiteral("Lumenary Sans")});
    EXPECT_EQ(service.getQThreadPool(), &pool);
    EXPECT_EQ(service.getAppConfigService(), appConfig);
    EXPECT_EQ(service.getUserConfigService(), userConfig);
    EXPECT_EQ(service.getResourceService(), resources);
    EXPECT_EQ(service.getPixmapService(), pixmaps);
    EXPECT_EQ(service.getFontName(), QStringLiteral("Lumenary Sans"));
    EXPECT_EQ(service.getDataPath(), AppConfigService::getBookCachePath());
}

TEST(FakeHubTest, RecordsEveryCallInOrderAndKeepsPositionsOfASignedInUserOnly) {
    FakeHub hub;
    MainWindowHandler& handler = hub;
    handler.showMessage(QStringLiteral("已保存"));
    handler.saveReaderPosition(42, 7);
    // Nobody is signed in yet, so the 42 was dropped and 0 comes back, though the save is still
    // logged.
    EXPECT_EQ(handler.getReaderPosition(7), 0);
    hub.login = true;
    handler.saveReaderPosition(43, 7);
    EXPECT_EQ(handler.getReaderPosition(7), 43);
    EXPECT_EQ(handler.getUser()->userId, User::NoneLoginUserId);

    EXPECT_EQ(hub.names(), (QStringList{"showMessage", "saveReaderPosition", "getReaderPosition", "saveReaderPosition",
                                        "getReaderPosition", "getUser"}));
    EXPECT_EQ(hub.calls[0].arguments, QVariantList{QStringLiteral("已保存")});
    EXPECT_EQ(hub.callsOf(QStringLiteral("saveReaderPosition"))[1].arguments, (QVariantList{43LL, 7LL}));
}

TEST(FakeHubTest, RemovingAnOpenedReaderDeletesItsDialogFromTheEventLoop) {
    FakeHub hub;
    QPointer<QDialog> dialog = new QDialog;
    hub.saveCurrentOpenedReader(9, dialog);
    EXPECT_TRUE(hub.existOpenedFile());
    hub.removeCurrentOpenedReader(8);
    hub.removeCurrentOpenedReader(9);
    EXPECT_FALSE(hub.existOpenedFile());
    // Removal only schedules the deletion; the dialog must outlive the call until its deferred
    // delete event is delivered below.
    ASSERT_FALSE(dialog.isNull());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
}
