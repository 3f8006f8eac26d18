/*
 * Keeps what a parse reports so that a test can look at it afterwards from another thread. The two
 * report methods write and the two getters read under one mutex, and the getters hand out copies,
 * so a test can go through a result while further reports come in. The remaining callbacks do
 * nothing, and those that ask something answer as a window with nothing open.
 */
#pragma once

#include "core/foundation/model/PageIndexHandle.h"
#include "reader/engine/api/ReadAreaInterface.h"

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A reading window that only records the parse's two reports (with their
// threads; the handles of finishPart are kept, as the window frees them after
// use) and otherwise does nothing. onFinishPart runs on the reporting thread.
class ParseReportReadArea : public ReadAreaInterface {
public:
    // The handle is borrowed from the handles list, so it is valid as long as the window object
    // lives.
    struct Part {
        std::thread::id thread;
        PageIndexHandle* handle;
    };

    // Read without the lock, so set it before the parse starts.
    std::function<void(PageIndexHandle*)> onFinishPart;

    // Takes ownership of the handle, which must come from new and must not be reported twice, or
    // it would be deleted twice.
    void finishPart(PageIndexHandle* handle) override
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            handles.emplace_back(handle);
            parts.push_back({std::this_thread::get_id(), handle});
        }
        // Called after the lock is released, as the mutex is not recursive: the hook may call
        // finishParts, and finds its own part already in the list.
        if (onFinishPart) onFinishPart(handle);
    }
    void finishAll(bool catalogBuilt) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        alls.push_back(catalogBuilt);
    }
    std::vector<Part> finishParts() const
    {
        // The copy is made before the lock is let go.
        std::lock_guard<std::mutex> lock(mutex);
        return parts;
    }
    std::vector<bool> finishAlls() const
    {
        std::lock_guard<std::mutex> lock(mutex);
        return alls;
    }

    void setReaderCursor(Qt::CursorShape) override {}
    void repaint() override {}
    void reMakePageAndPaint() override {}
    bool isShowSelectMenu() override { return false; }
    void showSelectMenu(Stress*, bool, QPoint) override {}
    void hideSelectMenu() override {}
    void showImageSelectMenu(ElementArea*, Stress*, QPoint) override {}
    void hideImageSelectMenu() override {}
    Stress* getCurrentStress() override { return nullptr; }
    bool isShowNoteDialog() override { return false; }
    void hideNoteDialog() override {}
    void showNoteDialog(Stress*, int) override {}
    void hideTranslateDialog() override {}
    void hideHotKeysTable() override {}
    void hideWordSettingPanel() override {}
    void hideTypeFaceSettingPanel() override {}
    void hideSeachResultPanel() override {}
    PageStyle* getCurrentPageStyle() override { return nullptr; }
    void showAnimation() override {}
    void hideAnimation() override {}
    void makeCatalogSelectd(Catalog*) override {}
    void setReaderFocus() override {}
    void showMessage(QString) override {}

private:
    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex;
    std::vector<std::unique_ptr<PageIndexHandle>> handles;
    std::vector<Part> parts;
    std::vector<bool> alls;
};
