/*
 * Lets a test reach panels that the hub owns: the hub calls the makers, and the address of the
 * panel made is written to the test's pointer before ownership passes on.
 */
#pragma once

#include "shell/main/MainPanels.h"
#include "tests/shell/RecordingLeftPanel.h"
#include "tests/shell/RecordingShelf.h"
#include "tests/shell/RecordingTitleBar.h"

#include <memory>

// Makers of recording panels for the hub, all logging into one list; the
// panels made are reported through the pointers given.
struct RecordingPanels {
    QStringList* log = nullptr;
    RecordingTitleBar** title = nullptr;
    RecordingLeftPanel** left = nullptr;
    RecordingShelf** shelf = nullptr;

    MainPanels makers() const {
        MainPanels panels;
        // The makers capture this copy by value, so they stay usable after the struct is gone, as
        // when makers() is called on a temporary.
        const RecordingPanels made = *this;
        panels.title = [made](int, AppService*, MainWindowHandler*) {
            auto panel = std::make_unique<RecordingTitleBar>(made.log);
            // The pointer given may be null; a reported panel is valid just as long as its owner
            // keeps it.
            if (made.title) *made.title = panel.get();
            return std::unique_ptr<TitlePanel>(std::move(panel));
        };
        panels.left = [made](AppService*, MainWindowHandler*) {
            auto panel = std::make_unique<RecordingLeftPanel>(made.log);
            if (made.left) *made.left = panel.get();
            return std::unique_ptr<LeftPanel>(std::move(panel));
        };
        panels.shelf = [made](AppService*, MainWindowHandler*) {
            auto panel = std::make_unique<RecordingShelf>(made.log);
            if (made.shelf) *made.shelf = panel.get();
            return std::unique_ptr<ShelfPanel>(std::move(panel));
        };
        return panels;
    }
};
