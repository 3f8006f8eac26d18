#pragma once

// The reading window's pop-ups that the facade closes before it handles the
// next press, tap or right click. 3 and 5 close nothing.
enum CloseType : int {
    CloseSelectMenu = 0,
    CloseImageSelectMenu = 1,
    CloseNoteDialog = 2,
    CloseNothing3 = 3,
    CloseTranslateDialog = 4,
    CloseNothing5 = 5,
    CloseHotKeysTable = 6,
    CloseWordSettingPanel = 7,
    CloseTypeFaceSettingPanel = 8,
    CloseSeachResultPanel = 9
};
