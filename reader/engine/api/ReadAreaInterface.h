#pragma once

#include <QPoint>
#include <QString>
#include <Qt>

struct Catalog;
class ElementArea;
class PageStyle;
class Stress;
struct PageIndexHandle;

// What the reading engine asks of the reading window. Implemented by the
// window; the engine calls finishPart on a parse thread, finishAll on the parse
// pool thread and everything else on the thread of the facade operation that
// makes the call. The reading service's mutex is free during every call but
// getCurrentPageStyle, which painting asks under it: a callback may paint or
// run a modal box, and getCurrentPageStyle must do neither.
class ReadAreaInterface {
public:
    virtual ~ReadAreaInterface() = default;

    virtual void setReaderCursor(Qt::CursorShape shape) = 0;
    virtual void repaint() = 0;
    // The prepared page changed: mark the content for painting and repaint.
    virtual void reMakePageAndPaint() = 0;
    // The page to show first is paginated; the receiver owns the handle.
    virtual void finishPart(PageIndexHandle* handle) = 0;
    // The page after the one finishPart named, which lay in a block not yet
    // paginated then, can be shown now; called on a parse thread.
    virtual void nextPageReady() {}
    // The whole book is paginated; the flag says the catalog was built anew.
    virtual void finishAll(bool catalogBuilt) = 0;
    // The table of contents is in the parse results, before the book is
    // paginated; called on a parse thread.
    virtual void catalogReady() {}
    virtual bool isShowSelectMenu() = 0;
    // startsWithWebAddress: the marked text starts with a web address.
    virtual void showSelectMenu(Stress* stress, bool startsWithWebAddress, QPoint point) = 0;
    virtual void hideSelectMenu() = 0;
    virtual void showImageSelectMenu(ElementArea* image, Stress* stress, QPoint point) = 0;
    virtual void hideImageSelectMenu() = 0;
    // The stress of the note dialog now shown.
    virtual Stress* getCurrentStress() = 0;
    virtual bool isShowNoteDialog() = 0;
    virtual void hideNoteDialog() = 0;
    // mode 2: the mouse rests on a noted word.
    virtual void showNoteDialog(Stress* stress, int mode) = 0;
    virtual void hideTranslateDialog() = 0;
    virtual void hideHotKeysTable() = 0;
    virtual void hideWordSettingPanel() = 0;
    virtual void hideTypeFaceSettingPanel() = 0;
    virtual void hideSeachResultPanel() = 0;
    virtual PageStyle* getCurrentPageStyle() = 0;
    virtual void showAnimation() = 0;
    virtual void hideAnimation() = 0;
    virtual void makeCatalogSelectd(Catalog* catalog) = 0;
    virtual void setReaderFocus() = 0;
    virtual void showMessage(QString message) = 0;
};
