#include "reader/engine/facade/PopupCloseList.h"

#include "reader/engine/api/ReadAreaInterface.h"

void PopupCloseList::runClose(ReadAreaInterface* area)
{
    for (CloseType type : pending) {
        switch (type) {
        case CloseSelectMenu: area->hideSelectMenu(); break;
        case CloseImageSelectMenu: area->hideImageSelectMenu(); break;
        case CloseNoteDialog: area->hideNoteDialog(); break;
        case CloseTranslateDialog: area->hideTranslateDialog(); break;
        case CloseHotKeysTable: area->hideHotKeysTable(); break;
        case CloseWordSettingPanel: area->hideWordSettingPanel(); break;
        case CloseTypeFaceSettingPanel: area->hideTypeFaceSettingPanel(); break;
        case CloseSeachResultPanel: area->hideSeachResultPanel(); break;
        case CloseNothing3:
        case CloseNothing5: break;
        }
    }
    pending.clear();
    area->setReaderFocus();
}
