#pragma once

#include <QString>
#include <Qt>

class FileEntity;
class PageStyle;

// What the node views ask of the editor window that shows them.
class MindUIInterface {
public:
    virtual ~MindUIInterface() = default;

    virtual FileEntity* getFileEntity() = 0;
    virtual void setTitleName(QString name) = 0;
    // Schedules a repaint of the canvas.
    virtual void repaint() = 0;
    // The current reading theme; null when there is none.
    virtual PageStyle* getCurrentPageStyle() = 0;
    virtual void addHeight(int h) = 0;
    virtual void setMouseCursorShape(Qt::CursorShape shape) = 0;
    virtual Qt::CursorShape getMouseCursorShape() = 0;
    // The map changed since it was last saved.
    virtual void setNeedSave() = 0;
    // The root's text changed, so the shelf entry needs the new name.
    virtual void setNeedSaveMindRootName() = 0;
};
