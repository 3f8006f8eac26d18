#pragma once

#include <QFont>
#include <QMap>
#include <QObject>
#include <QString>

class CatalogRowDelegate;
class CatalogWidget;
class PageStyle;
class QEvent;
class QMouseEvent;
class QTreeWidgetItem;
class QWidget;
class ReaderHandler;
class Widget;
struct Catalog;

// The catalog panel of the left side: the book's table of contents as a tree,
// filled once when the whole book is parsed. A click (or a keyboard step) goes
// to the chapter; while the reader reads, the chapter of the shown page stays
// selected. The entries point into the book's parse results, which live as
// long as the window.
class CatalogUIService : public QObject {
    Q_OBJECT
public:
    explicit CatalogUIService(ReaderHandler* handler);

    // Builds the panel under parent; returns its container.
    QWidget* init(QWidget* parent);
    // Fills the tree once from the root's children, then applies the theme.
    void makeCatalog(Catalog* root, PageStyle* style);
    void makeCatalog(Catalog* root);
    void makeSubCatalog(Catalog* entry, QTreeWidgetItem* parent);
    // Selects the entry's item; an entry without one changes nothing.
    void makeCatalogSelectd(Catalog* entry);
    // Draws the rows that show on a picture of their own, so that the list's
    // paint on screen finds their text laid out and their glyphs made.
    void drawShownRowsAside();
    void updateTheme(PageStyle* style);

    CatalogWidget* tree() const { return treeWidget; }
    Widget* header() const { return headerStrip; }
    CatalogRowDelegate* rowDrawing() const { return rows; }

public slots:
    void entryCatalog(QTreeWidgetItem* item, int column = 0);
    void catalogExpand();
    void catalogCollapse();
    void catalogExpandAll();
    void catalogCollapseAll();
    void catalogUp();
    void catalogDown();
    void doubleClick(QString name, qint64 id, QWidget* widget, QMouseEvent* event);
    void mouseEnterCatalog(QEvent* event);

private:
    void addItem(Catalog* entry, QTreeWidgetItem* item);
    void step(QTreeWidgetItem* target);

    CatalogWidget* treeWidget = nullptr;
    CatalogRowDelegate* rows = nullptr;
    ReaderHandler* handler;
    QFont font;
    QWidget* container = nullptr;
    Widget* headerStrip = nullptr;
    // Running index to entry, and second index to item; the first in
    // document order wins a shared index.
    QMap<int, Catalog*> entries;
    QMap<int, QTreeWidgetItem*> items;
    bool expandedAll = false;
};
