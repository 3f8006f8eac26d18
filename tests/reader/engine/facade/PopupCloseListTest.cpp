#include "reader/engine/facade/PopupCloseList.h"
#include "reader/engine/facade/ReadAreaInterface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the window callbacks the engine makes.
class RecordingReadArea : public ReadAreaInterface {
public:
    std::vector<std::string> calls;

    void setReaderCursor(Qt::CursorShape) override {}
    void repaint() override {}
    void reMakePageAndPaint() override {}
    void finishPart(PageIndexHandle*) override {}
    void finishAll(bool) override {}
    bool isShowSelectMenu() override { return false; }
    void showSelectMenu(Stress*, bool, QPoint) override {}
    void hideSelectMenu() override { calls.push_back("hideSelectMenu"); }
    void showImageSelectMenu(ElementArea*, Stress*, QPoint) override {}
    void hideImageSelectMenu() override { calls.push_back("hideImageSelectMenu"); }
    Stress* getCurrentStress() override { return nullptr; }
    bool isShowNoteDialog() override { return false; }
    void hideNoteDialog() override { calls.push_back("hideNoteDialog"); }
    void showNoteDialog(Stress*, int) override {}
    void hideTranslateDialog() override { calls.push_back("hideTranslateDialog"); }
    void hideHotKeysTable() override { calls.push_back("hideHotKeysTable"); }
    void hideWordSettingPanel() override { calls.push_back("hideWordSettingPanel"); }
    void hideTypeFaceSettingPanel() override { calls.push_back("hideTypeFaceSettingPanel"); }
    void hideSeachResultPanel() override { calls.push_back("hideSeachResultPanel"); }
    PageStyle* getCurrentPageStyle() override { return nullptr; }
    void showAnimation() override {}
    void hideAnimation() override {}
    void makeCatalogSelectd(Catalog*) override {}
    void setReaderFocus() override { calls.push_back("setReaderFocus"); }
    void showMessage(QString) override {}
};

using Calls = std::vector<std::string>;

TEST(PopupCloseListTest, ClosesEachListedPopupInOrderThenRestoresFocus)
{
    struct Case {
        std::vector<CloseType> open;
        Calls expected;
    } cases[] = {
        {{CloseSelectMenu, CloseNothing3, CloseSelectMenu}, {"hideSelectMenu", "hideSelectMenu", "setReaderFocus"}},
        {{}, {"setReaderFocus"}},
        {{CloseImageSelectMenu, CloseNoteDialog, CloseTranslateDialog, CloseNothing5, CloseHotKeysTable,
          CloseWordSettingPanel, CloseTypeFaceSettingPanel, CloseSeachResultPanel},
         {"hideImageSelectMenu", "hideNoteDialog", "hideTranslateDialog", "hideHotKeysTable", "hideWordSettingPanel",
          "hideTypeFaceSettingPanel", "hideSeachResultPanel", "setReaderFocus"}},
    };
    for (const Case& c : cases) {
        PopupCloseList list;
        RecordingReadArea area;
        for (CloseType type : c.open) list.addCloseType(type);
        EXPECT_EQ(!c.open.empty(), list.isNeedClose());
        list.runClose(&area);
        EXPECT_EQ(c.expected, area.calls);
        EXPECT_FALSE(list.isNeedClose());
    }
}

TEST(PopupCloseListTest, ClearingClosesNothing)
{
    PopupCloseList list;
    RecordingReadArea area;
    list.addCloseType(CloseSelectMenu);
    list.clearClose();
    EXPECT_FALSE(list.isNeedClose());
    list.runClose(&area);
    EXPECT_EQ(Calls{"setReaderFocus"}, area.calls);
}

}  // namespace
