#pragma once

#include "reader/engine/api/ReadAreaInterface.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/stress/TextStress.h"

#include <QMutex>
#include <QPoint>
#include <QString>

#include <memory>
#include <string>
#include <vector>

// A reading window that records the callbacks the engine makes and shows the
// theme the test sets. Menus and dialogs report themselves as shown once
// asked to show.
class RecordingReadArea : public ReadAreaInterface {
public:
    ~RecordingReadArea() override = default;

    std::vector<std::string> calls;
    std::vector<Catalog*> selectedCatalogs;
    PageStyle* pageStyle = nullptr;
    std::vector<Qt::CursorShape> cursors;
    std::vector<QString> messages;
    std::vector<QPoint> menuPoints;
    // The store of the book: a stress a menu is shown for that the store
    // does not hold is new, and the window takes it over.
    StressService* store = nullptr;
    std::vector<std::unique_ptr<Stress>> menuStresses;
    Stress* menuStress = nullptr;  // the last stress a menu or the note dialog was shown for
    bool menuWebAddress = false;
    bool selectMenuShown = false;
    bool noteDialogShown = false;
    int noteMode = 0;
    // When set, every repaint callback checks that the engine let go of it.
    QMutex* readingMutex = nullptr;
    bool repaintedUnderMutex = false;

    int count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c == call ? 1 : 0;
        return n;
    }

    void setReaderCursor(Qt::CursorShape shape) override { cursors.push_back(shape); }
    void repaint() override { painted("repaint"); }
    void reMakePageAndPaint() override { painted("reMakePageAndPaint"); }
    void finishPart(PageIndexHandle*) override {}
    void finishAll(bool) override {}
    bool isShowSelectMenu() override { return selectMenuShown; }
    void showSelectMenu(Stress* stress, bool web, QPoint point) override
    {
        calls.push_back("showSelectMenu");
        shownFor(stress);
        menuWebAddress = web;
        menuPoints.push_back(point);
        selectMenuShown = true;
    }
    void hideSelectMenu() override
    {
        calls.push_back("hideSelectMenu");
        selectMenuShown = false;
    }
    void showImageSelectMenu(ElementArea*, Stress* stress, QPoint point) override
    {
        calls.push_back("showImageSelectMenu");
        shownFor(stress);
        menuPoints.push_back(point);
    }
    void hideImageSelectMenu() override { calls.push_back("hideImageSelectMenu"); }
    Stress* getCurrentStress() override { return noteDialogShown ? menuStress : nullptr; }
    bool isShowNoteDialog() override { return noteDialogShown; }
    void hideNoteDialog() override
    {
        calls.push_back("hideNoteDialog");
        noteDialogShown = false;
    }
    void showNoteDialog(Stress* stress, int mode) override
    {
        calls.push_back("showNoteDialog");
        menuStress = stress;
        noteMode = mode;
        noteDialogShown = true;
    }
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
    void showMessage(QString message) override { messages.push_back(message); }

private:
    void shownFor(Stress* stress)
    {
        menuStress = stress;
        TextStress* held = store == nullptr ? nullptr : store->getTextStress(stress->getNumber());
        if (held == nullptr || held->getStress() != stress) {
            menuStresses.emplace_back(stress);
        }
    }
    void painted(const char* call)
    {
        calls.push_back(call);
        if (readingMutex != nullptr) {
            if (readingMutex->tryLock()) {
                readingMutex->unlock();
            } else {
                repaintedUnderMutex = true;
            }
        }
    }
};

