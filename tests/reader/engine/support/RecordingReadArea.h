#pragma once

#include "reader/engine/api/ReadAreaInterface.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/stress/TextStress.h"

#include <QMutex>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A reading window that records the callbacks the engine makes and shows the
// theme the test sets. Menus and dialogs report themselves as shown once
// asked to show. With the reading mutex set, every callback but
// getCurrentPageStyle (which painting asks) checks that the engine let go of
// it: a window may paint, or run a modal box that paints, in any of them.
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
    ElementArea* menuImage = nullptr;  // the area the last image menu was shown for
    bool menuWebAddress = false;
    bool selectMenuShown = false;
    bool noteDialogShown = false;
    int noteMode = 0;
    // What the window does on showMessage after it is recorded (a modal box).
    std::function<void(const QString&)> messageBox;
    QMutex* readingMutex = nullptr;
    // The callbacks made while the reading mutex was held.
    std::vector<std::string> underMutex;

    int count(const std::string& call) const
    {
        int n = 0;
        for (const std::string& c : calls) n += c == call ? 1 : 0;
        return n;
    }

    void setReaderCursor(Qt::CursorShape shape) override
    {
        mutexFree("setReaderCursor");
        cursors.push_back(shape);
    }
    void repaint() override { record("repaint"); }
    void reMakePageAndPaint() override { record("reMakePageAndPaint"); }
    void finishPart(PageIndexHandle*) override { mutexFree("finishPart"); }
    void finishAll(bool) override { mutexFree("finishAll"); }
    bool isShowSelectMenu() override
    {
        mutexFree("isShowSelectMenu");
        return selectMenuShown;
    }
    void showSelectMenu(Stress* stress, bool web, QPoint point) override
    {
        record("showSelectMenu");
        shownFor(stress);
        menuWebAddress = web;
        menuPoints.push_back(point);
        selectMenuShown = true;
    }
    void hideSelectMenu() override
    {
        record("hideSelectMenu");
        selectMenuShown = false;
    }
    void showImageSelectMenu(ElementArea* image, Stress* stress, QPoint point) override
    {
        record("showImageSelectMenu");
        menuImage = image;
        shownFor(stress);
        menuPoints.push_back(point);
    }
    void hideImageSelectMenu() override { record("hideImageSelectMenu"); }
    Stress* getCurrentStress() override
    {
        mutexFree("getCurrentStress");
        return noteDialogShown ? menuStress : nullptr;
    }
    bool isShowNoteDialog() override
    {
        mutexFree("isShowNoteDialog");
        return noteDialogShown;
    }
    void hideNoteDialog() override
    {
        record("hideNoteDialog");
        noteDialogShown = false;
    }
    void showNoteDialog(Stress* stress, int mode) override
    {
        record("showNoteDialog");
        menuStress = stress;
        noteMode = mode;
        noteDialogShown = true;
    }
    void hideTranslateDialog() override { record("hideTranslateDialog"); }
    void hideHotKeysTable() override { record("hideHotKeysTable"); }
    void hideWordSettingPanel() override { record("hideWordSettingPanel"); }
    void hideTypeFaceSettingPanel() override { record("hideTypeFaceSettingPanel"); }
    void hideSeachResultPanel() override { record("hideSeachResultPanel"); }
    PageStyle* getCurrentPageStyle() override { return pageStyle; }
    void showAnimation() override { mutexFree("showAnimation"); }
    void hideAnimation() override { mutexFree("hideAnimation"); }
    void makeCatalogSelectd(Catalog* catalog) override
    {
        mutexFree("makeCatalogSelectd");
        selectedCatalogs.push_back(catalog);
    }
    void setReaderFocus() override { record("setReaderFocus"); }
    void showMessage(QString message) override
    {
        mutexFree("showMessage");
        messages.push_back(message);
        if (messageBox) {
            messageBox(message);
        }
    }

private:
    void shownFor(Stress* stress)
    {
        menuStress = stress;
        TextStress* held = store == nullptr ? nullptr : store->getTextStress(stress->getNumber());
        if (held == nullptr || held->getStress() != stress) {
            menuStresses.emplace_back(stress);
        }
    }
    void record(const char* call)
    {
        mutexFree(call);
        calls.push_back(call);
    }
    void mutexFree(const char* call)
    {
        if (readingMutex == nullptr) {
            return;
        }
        if (readingMutex->tryLock()) {
            readingMutex->unlock();
        } else {
            underMutex.push_back(call);
        }
    }
};

