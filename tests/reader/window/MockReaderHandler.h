/*
 * Stands in for the reader window so that a panel can be tested without one. The defaults set in
 * the constructor answer from one real settings object, so what a panel changes there shows in the
 * page number and style it asks for next. Calls without such a default get gMock's own answer,
 * null for pointers, and a test can put its own expectation over either kind. NiceHandler also
 * keeps gMock quiet about calls no test expected.
 */
#pragma once

#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/local/ReaderInitService.h"
#include "reader/window/base/ReaderHandler.h"
#include "app/foundation/theme/ThemeService.h"
#include "core/parse/host/ReadAreaConfig.h"

#include <gmock/gmock.h>

#include <QPixmap>

// A window for one panel on its own: the reading settings are real (in
// memory, saved to the test database), the rest is recorded.
class MockReaderHandler : public ReaderHandler {
public:
    MockReaderHandler() : config(QStringLiteral("7"), QStringLiteral("113"), nullptr)
    {
        // The themes are set up by the first handler made and shared by the later ones in the same
        // process.
        static bool themes = false;
        if (!themes) {
            ReaderInitService::initTheme();
            themes = true;
        }
        using ::testing::_;
        using ::testing::Invoke;
        using ::testing::Return;
        ON_CALL(*this, getConfigCoreService()).WillByDefault(Return(&config));
        // Looked up anew at each call, so a changed style name takes effect at once; a name that
        // is not in the map gives null.
        ON_CALL(*this, getCurrentPageStyle()).WillByDefault(Invoke([this] {
            return ThemeService::getPageStyleMap()->value(config.getStyleName(), nullptr);
        }));
        // Follows the settings, not the mocked setPageNum: that call is recorded but changes
        // nothing here.
        ON_CALL(*this, getPageNum()).WillByDefault(Invoke([this] { return config.getPageNum(); }));
        // With prefix "note" and a style whose id is "x", a selected icon gives
        // "note_x_selected.png"; without a style and unselected it is "note_.png".
        ON_CALL(*this, makeIconPath(_, _, _)).WillByDefault(Invoke([](QString prefix, bool selected, PageStyle* style) {
            return prefix + "_" + (style ? style->id : QString()) + (selected ? "_selected" : "") + ".png";
        }));
        // The mark is neither kept nor freed here.
        ON_CALL(*this, saveStress(_)).WillByDefault(Return());
    }

    MOCK_METHOD(void, runClose, (), (override));
    MOCK_METHOD(void, addCloseType, (CloseType), (override));
    MOCK_METHOD(PageIndexService::PageNum, getPageNum, (), (override));
    MOCK_METHOD(void, setPageNum, (PageIndexService::PageNum), (override));
    MOCK_METHOD(void, repaint, (), (override));
    MOCK_METHOD(void, closeSelectMenu, (), (override));
    MOCK_METHOD(void, showNoteDialog, (Stress*, int), (override));
    MOCK_METHOD(void, clearSeachResult, (), (override));
    MOCK_METHOD(TextStress*, getTextStress, (long long), (override));
    MOCK_METHOD(void, entryPageByNumber, (long long), (override));
    MOCK_METHOD(void, entryPageByCatalog, (Catalog*), (override));
    MOCK_METHOD(ConfigCoreService*, getConfigCoreService, (), (override));
    MOCK_METHOD(PageStyle*, getCurrentPageStyle, (), (override));
    MOCK_METHOD(ReadAreaConfig, getCurrentReadAreaConfig, (), (override));
    // Null unless the test sets an action, so a panel that goes through the reading service needs
    // one.
    MOCK_METHOD(AbstractReadService*, getAbstractReadService, (), (override));
    MOCK_METHOD(QPixmap*, getImage, (QString), (override));
    MOCK_METHOD(QString, makeIconStyle, (QString, bool, PageStyle*), (override));
    MOCK_METHOD(QString, makeIconPath, (QString, bool, PageStyle*), (override));
    MOCK_METHOD(void, setReaderCursor, (Qt::CursorShape), (override));
    MOCK_METHOD(void, startChangeConfig, (), (override));
    MOCK_METHOD(void, updateTheme, (), (override));
    MOCK_METHOD(void, setUserSelectedCatalog, (bool), (override));
    MOCK_METHOD(void, makeNote, (), (override));
    MOCK_METHOD(void, makeBookMarkList, (), (override));
    MOCK_METHOD(Book*, getBook, (), (override));
    MOCK_METHOD(QString, getUserId, (), (override));
    // Two overloads of one name: an expectation has to give the argument type, as a bare wildcard
    // would be ambiguous.
    MOCK_METHOD(void, showMessage, (QString), (override));
    MOCK_METHOD(void, showMessage, (QWidget*), (override));
    MOCK_METHOD(void, saveStress, (Stress*), (override));
    MOCK_METHOD(void, deleteStress, (long long), (override));

    // Public, so a test can prepare settings before making the panel and check them afterwards.
    ConfigCoreService config;
};

using NiceHandler = ::testing::NiceMock<MockReaderHandler>;
