#pragma once

#include "mindmap/view/MindUIInterface.h"

#include <QStringList>

// Stands in for the editor window: records what the node views ask of it.
class FakeMindUI : public MindUIInterface {
public:
    FileEntity* getFileEntity() override { return nullptr; }
    void setTitleName(QString name) override { titles.append(name); }
    void repaint() override { ++repaints; }
    MindPalette getCurrentPageStyle() override { return palette; }
    void addHeight(int) override {}
    void setMouseCursorShape(Qt::CursorShape shape) override { cursor = shape; }
    Qt::CursorShape getMouseCursorShape() override { return cursor; }
    void setNeedSave() override { ++needSave; }
    void setNeedSaveMindRootName() override { ++needSaveRootName; }

    MindPalette palette{"#293a27", "#FFFFFF", "#7B937A", "#c9e4cb", "#00C49F"};
    QStringList titles;
    int repaints = 0;
    int needSave = 0;
    int needSaveRootName = 0;
    Qt::CursorShape cursor = Qt::ArrowCursor;
};
