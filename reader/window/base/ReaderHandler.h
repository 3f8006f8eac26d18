#pragma once

#include "reader/engine/api/CloseType.h"
#include "reader/engine/page/PageIndexService.h"

#include <QString>
#include <Qt>

class AbstractReadService;
class ConfigCoreService;
class PageStyle;
class QPixmap;
class QWidget;
class Stress;
class TextStress;
struct Book;
struct Catalog;
struct ReadAreaConfig;

// What the reading window's panels, its title bar and its mark coordinator may
// ask of the window. The window is the only implementation; the panels hold it
// as a raw pointer and never outlive it.
class ReaderHandler {
public:
    virtual ~ReaderHandler() = default;

    // Hides the pop-ups registered as open; nothing before the book opened.
    virtual void runClose() = 0;
    virtual void addCloseType(CloseType type) = 0;
    virtual PageIndexService::PageNum getPageNum() = 0;
    virtual void setPageNum(PageIndexService::PageNum pageNum) = 0;
    virtual void repaint() = 0;
    virtual void closeSelectMenu() = 0;
    virtual void showNoteDialog(Stress* stress, int mode) = 0;
    virtual void clearSeachResult() = 0;
    // The in-memory mark starting at the packed position; null when none.
    virtual TextStress* getTextStress(long long number) = 0;
    virtual void entryPageByNumber(long long number) = 0;
    virtual void entryPageByCatalog(Catalog* catalog) = 0;
    virtual ConfigCoreService* getConfigCoreService() = 0;
    virtual PageStyle* getCurrentPageStyle() = 0;
    virtual ReadAreaConfig getCurrentReadAreaConfig() = 0;
    virtual AbstractReadService* getAbstractReadService() = 0;
    // A new picture of the book-archive entry, owned by the caller; null
    // before the book opened.
    virtual QPixmap* getImage(QString path) = 0;
    virtual QString makeIconStyle(QString prefix, bool hover, PageStyle* style) = 0;
    virtual QString makeIconPath(QString prefix, bool selected, PageStyle* style) = 0;
    virtual void setReaderCursor(Qt::CursorShape shape) = 0;
    // Re-lays the book out from the remembered position.
    virtual void startChangeConfig() = 0;
    virtual void updateTheme() = 0;
    virtual void setUserSelectedCatalog(bool selected) = 0;
    virtual void makeNote() = 0;
    virtual void makeBookMarkList() = 0;
    virtual Book* getBook() = 0;
    virtual QString getUserId() = 0;
    virtual void showMessage(QString text) = 0;
    virtual void showMessage(QWidget* content) = 0;
    // Keeps the mark (the store takes it over) in memory and in the local table.
    virtual void saveStress(Stress* stress) = 0;
    // Removes the mark from memory; the table keeps it as deleted, to be pushed.
    virtual void deleteStress(long long number) = 0;
};
