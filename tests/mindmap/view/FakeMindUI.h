/*
 * Implements the window interface the node views talk to, without a window. Calls that report
 * something are counted or stored in public fields for the tests to compare, the cursor shape is
 * kept and read back, and the theme is a plain struct that tests may change at any time.
 */
#pragma once

#include "app/foundation/theme/PageStyle.h"
#include "mindmap/view/MindUIInterface.h"

#include <QStringList>

// Stands in for the editor window: records what the node views ask of it.
class FakeMindUI : public MindUIInterface {
public:
    FileEntity* getFileEntity() override { return nullptr; }
    void setTitleName(QString name) override { titles.append(name); }
    void repaint() override { ++repaints; }
    PageStyle* getCurrentPageStyle() override { return themeMissing ? nullptr : &style; }
    void addHeight(int) override {}
    void setMouseCursorShape(Qt::CursorShape shape) override { cursor = shape; }
    Qt::CursorShape getMouseCursorShape() override { return cursor; }
    void setNeedSave() override { ++needSave; }
    void setNeedSaveMindRootName() override { ++needSaveRootName; }

    FakeMindUI() {
        // Tests look for some of these colours literally in the labels' style sheets, so changing
        // one here means changing those tests.
        style.textColor = "#293a27";
        style.mindRootTextColor = "#FFFFFF";
        style.mindRootBackgroundColor = "#7B937A";
        style.panelBackgroundColor = "#c9e4cb";
        style.mindRootBorderColor = "#00C49F";
    }

    PageStyle style;
    // Set to true to make the window report that it has no theme.
    bool themeMissing = false;
    QStringList titles;
    int repaints = 0;
    int needSave = 0;
    int needSaveRootName = 0;
    Qt::CursorShape cursor = Qt::ArrowCursor;
};
