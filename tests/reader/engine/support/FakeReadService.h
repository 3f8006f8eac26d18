/*
 * Gives engine parts a read service whose state is plain public members. A test fills in the page,
 * selection, user and whatever services it needs, and the getters hand these back. Two callbacks
 * let it supply paragraphs and see history saves, while holds and layout numbers are recorded as
 * they come. Input and page-turning calls do nothing or report false, so a test must change the
 * state itself.
 */
#pragma once

#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/SDKParaInfo.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/stress/TextSelection.h"

#include <functional>
#include <memory>
#include <vector>

// A reading facade for engine parts tested without page building: the page,
// the selection and the user are set by the test, the rest answers nothing.
class FakeReadService : public AbstractReadService {
public:
    explicit FakeReadService(const QString& userId = QStringLiteral("7")) : user(userId, "app", "key") {}

    // The page, selection and user belong to the fake and are handed out by address, so their
    // getters do not return null and the pointers last as long as the fake.
    Page page;
    TextSelection selection;
    SDKParaInfo user;
    QString selectedText;
    // These four pointers are not owned and start as null. A test sets those its code will ask for
    // and keeps the objects alive while the fake is in use.
    ConfigCoreService* config = nullptr;
    ParseFinishData* parseFinishData = nullptr;
    ReadAreaInterface* readArea = nullptr;
    BookReadHistoryService* history = nullptr;
    std::function<TextParagraphService*(Position*)> paragraphs;
    std::function<void(qint64)> onSaveReadHistory;
    // Holds given by the parse, kept until the test lets them go.
    std::vector<std::shared_ptr<FirstPageHold>> holds;
    int layout = 0;

    void createParagraphBuilder() override {}
    ParagraphBuilder* getParagraphBuilder() override { return nullptr; }
    ParseFinishData* getParseFinishData() override { return parseFinishData; }
    void paint(PaintService*, PageIndexService::PageNum) override {}
    QRect pageNumberBand() override { return {}; }
    // Moving the pointer into the vector keeps the hold alive past this call; clearing the vector
    // drops the fake's share of it.
    void holdUntilPainted(std::shared_ptr<FirstPageHold> hold) override { holds.push_back(std::move(hold)); }
    void setPress(bool) override {}
    void onKeyPress(QKeyEvent*) override {}
    void onkeyRelease(QKeyEvent*) override {}
    void onFingerPress(QPoint, QString) override {}
    void onFingerRelease(QPoint) override {}
    void onFingerMove(QPoint) override {}
    void onFingerReleaseAfterLongPress(QPoint) override {}
    void onFingerMoveAfterLongPress(QPoint) override {}
    void onFingerSingleTap(QPoint) override {}
    bool onDoubleClick(QPoint) override { return false; }
    void onRightClick(QPoint) override {}
    void onWheetUp() override {}
    void onWheetDown() override {}
    TextParagraphService* loadTextParagraphService(Position* position) override
    {
        // Calling an empty std::function throws, so without a callback the answer is null.
        return paragraphs ? paragraphs(position) : nullptr;
    }
    void setParseFinish(bool) override {}
    // Parsing counts as finished from the start, and setParseFinish(false) does not change that.
    bool getParseFinish() override { return true; }
    void setUserSelectedCatalog(bool) override {}
    Catalog* shownCatalog() override { return nullptr; }
    PageIndexService* getPageIndexService() override { return nullptr; }
    Page* getPage() override { return &page; }
    void preparePage() override {}
    void nextPage() override {}
    void previousPage() override {}
    bool handlePreviousPageIndex() override { return false; }
    bool handleNextPageIndex() override { return false; }
    bool handleNextPageIndex(PageIndexHandle*) override { return false; }
    void savePositionAndPrepareData(PageIndexHandle*) override {}
    bool updatePageByPosition(qint64) override { return false; }
    bool completeSpread() override { return false; }
    // The counter goes up before it is returned: the first layout is 1, the second 2.
    // currentLayout() repeats the latest number, so work begun under 1 can tell it is out of date
    // once 2 has started.
    int beginLayout() override { return ++layout; }
    int currentLayout() override { return layout; }
    // The empty braces make a pair of null pointers, so callers find no element at either end.
    QPair<ElementArea*, ElementArea*> findElementForBothEnd(Stress*) override { return {}; }
    ElementArea* findElementFromPoint(bool, QPoint*) override { return nullptr; }
    void initSelectionParameter(ElementArea*, QPoint*) override {}
    ReadAreaInterface* getReadAreaInterface() override { return readArea; }
    ConfigCoreService* getConfigCoreService() override { return config; }
    QTBookZipFileService* getBookZipFileService() override { return nullptr; }
    ElementArea* getStressStart(Stress*) override { return nullptr; }
    ElementArea* getStressEnd(Stress*) override { return nullptr; }
    // This asks the same object getSelection() returns, so the two agree. The selected text is a
    // separate member and does not follow the selection; a test that needs both sets both.
    bool isSelected() override { return selection.isSelected(); }
    TextSelection* getSelection() override { return &selection; }
    QString getSelectedText() override { return selectedText; }
    void stopSelectionThisTextPage() override {}
    Position* getHyperlinkSource() override { return nullptr; }
    void rePaint() override {}
    void stressRestore(AbstractTextStressBase*) override {}
    QThreadPool* getPool() override { return nullptr; }
    StressService* getStressService() override { return nullptr; }
    BookReadHistoryService* getReadHistoryService() override { return history; }
    void saveReadHistory(qint64 number) override
    {
        // The number goes to the test's callback and is not stored; with no callback the save is
        // dropped.
        if (onSaveReadHistory) onSaveReadHistory(number);
    }
    int getCharWidth(int, QString) override { return 0; }
    int getFontSize(QTTextStyle*) override { return 0; }
    SDKParaInfo* getSDKParaInfo() override { return &user; }
    // This stays false even after addCloseType() or runClose(), so code under test does not see a
    // pending close.
    bool isNeedClose() override { return false; }
    void runClose() override {}
    void addCloseType(CloseType) override {}
    void clearClose() override {}
};
