#pragma once

#include "reader/engine/facade/ReadAreaInterface.h"

#include <string>
#include <vector>

// A reading window that records the callbacks the engine makes and shows the
// theme the test sets.
class RecordingReadArea : public ReadAreaInterface {
public:
    std::vector<std::string> calls;
    std::vector<Catalog*> selectedCatalogs;
    PageStyle* pageStyle = nullptr;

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
    PageStyle* getCurrentPageStyle() override { return pageStyle; }
    void showAnimation() override {}
    void hideAnimation() override {}
    void makeCatalogSelectd(Catalog* catalog) override { selectedCatalogs.push_back(catalog); }
    void setReaderFocus() override { calls.push_back("setReaderFocus"); }
    void showMessage(QString) override {}
};
