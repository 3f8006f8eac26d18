/*
 * Adds close types to a PopupCloseList and runs it against a RecordingReadArea, whose recorded
 * call names show which popups were hidden and in what order. A run empties the list and ends with
 * the reader's focus, even when nothing was listed.
 */
#include "reader/engine/facade/PopupCloseList.h"
#include "tests/reader/engine/support/RecordingReadArea.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;

TEST(PopupCloseListTest, ClosesEachListedPopupInOrderThenRestoresFocus)
{
    struct Case {
        std::vector<CloseType> open;
        // Duplicates are kept and the CloseNothing values make no call: the first case lists three
        // types and expects two hideSelectMenu calls, then the focus.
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
    // The cleared type leaves no hide call behind, yet the run still sets the focus.
    EXPECT_EQ(Calls{"setReaderFocus"}, area.calls);
}

}  // namespace
