/*
 * Maps kinds of pop-ups to the hide calls of the reading window; taking the list and closing its
 * entries are separate steps, so a caller can empty the list first and make the window calls
 * later.
 */
#include "reader/engine/facade/PopupCloseList.h"

#include "reader/engine/api/ReadAreaInterface.h"

std::vector<CloseType> PopupCloseList::take()
{
    std::vector<CloseType> taken;
    taken.swap(pending);
    return taken;
}

void PopupCloseList::close(const std::vector<CloseType>& types, ReadAreaInterface* area)
{
    for (CloseType type : types) {
        switch (type) {
        case CloseSelectMenu: area->hideSelectMenu(); break;
        case CloseImageSelectMenu: area->hideImageSelectMenu(); break;
        case CloseNoteDialog: area->hideNoteDialog(); break;
        case CloseTranslateDialog: area->hideTranslateDialog(); break;
        case CloseHotKeysTable: area->hideHotKeysTable(); break;
        case CloseWordSettingPanel: area->hideWordSettingPanel(); break;
        case CloseTypeFaceSettingPanel: area->hideTypeFaceSettingPanel(); break;
        case CloseSeachResultPanel: area->hideSeachResultPanel(); break;
        // Entries of these two kinds hide nothing, yet they still make isNeedClose true.
        case CloseNothing3:
        case CloseNothing5: break;
        }
    }
    area->setReaderFocus();
}
