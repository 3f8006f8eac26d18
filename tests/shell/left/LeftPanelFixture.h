/*
 * Builds a LeftUIService panel in a splitter before each test and gives the tests short ways to
 * reach its parts by name and to ask how they look. Nothing is shown on screen here; a test that
 * needs that shows the splitter itself.
 */
#pragma once

#include "app/foundation/widget/LabelHoverWidget.h"
#include "shell/left/LeftUIService.h"
#include "shell/left/TreeWidget.h"
#include "tests/shell/PanelFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidgetItem>

#include <memory>

// The panel built as the hub builds it, on a recording hub.
class LeftPanelFixture : public PanelFixture {
protected:
    QSplitter splitter;
    std::unique_ptr<LeftUIService> panel;
    QWidget* left = nullptr;

    void SetUp() override {
        PanelFixture::SetUp();
        panel = std::make_unique<LeftUIService>(builder.appService(), &hub);
        left = panel->initLeftWidget(&splitter);
        panel->updateTheme();
    }
    void TearDown() override {
        // The panel was given the app service and the hub, so it goes before the base fixture
        // tears down.
        panel.reset();
        PanelFixture::TearDown();
    }

    template <typename T = QWidget>
    T* part(const char* name) const {
        return find<T>(left, name);
    }
    LabelHoverWidget* entryLabel(const char* entry) const {
        return part<QPushButton>(entry)->findChild<LabelHoverWidget*>();
    }
    // Asks whether the part would show if left did, so it works while the splitter is still
    // hidden.
    bool shown(const char* name) const { return part(name)->isVisibleTo(left); }
    bool highlighted(const char* entry) const {
        // Compares only the start of the style sheet, leading space included, so rules may follow
        // it but a change inside this prefix reads as not highlighted.
        return entryLabel(entry)->styleSheet().startsWith(QStringLiteral(" QLabel { background:#FAFAFA; border:none; color: #2EBE60; }"));
    }
    TreeWidget* tree() const { return part<TreeWidget>("categoryTree"); }
    QLineEdit* editor() const { return part<QLineEdit>("categoryNameEdit"); }
};
