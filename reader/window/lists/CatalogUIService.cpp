#include "reader/window/lists/CatalogUIService.h"

#include "reader/window/base/ReaderHandler.h"
#include "reader/window/lists/CatalogRowDelegate.h"
#include "reader/window/lists/CatalogWidget.h"

#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/StyleSheet.h"
#include "app/foundation/widget/Widget.h"
#include "core/foundation/model/Catalog.h"
#include "reader/engine/local/ReaderInitService.h"

#include <QDebug>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

CatalogUIService::CatalogUIService(ReaderHandler* handler) : handler(handler) {}

QWidget* CatalogUIService::init(QWidget* parent)
{
    // The face the start-up's warm-up drew the common characters in.
    font = ReaderInitService::catalogFont();
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    container = new QWidget(parent);
    // Made in their place: the panel's sheet styles the tree's parts as they
    // are made, where moving the built tree there would restyle each of them.
    headerStrip = new Widget(container);
    headerStrip->setFixedHeight(10);
    headerStrip->setToolTip(QStringLiteral("双击展开收起全部目录"));
    treeWidget = new CatalogWidget(container);
    grid->addWidget(headerStrip, 0, 0);
    grid->addWidget(treeWidget, 1, 0);
    container->setLayout(grid);
    connect(headerStrip, &Widget::doubleClick, this, &CatalogUIService::doubleClick);
    connect(treeWidget, &CatalogWidget::enter, this, &CatalogUIService::mouseEnterCatalog);

    treeWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    treeWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    treeWidget->setHeaderHidden(true);
    treeWidget->setFrameShape(QFrame::NoFrame);
    // Driven by the window's shortcuts only.
    treeWidget->setFocusPolicy(Qt::NoFocus);
    treeWidget->setContentsMargins(0, 0, 0, 0);
    treeWidget->setRootIsDecorated(false);
    // Every row is as high as the sheet's item height: the tree need not ask
    // each row's size whenever it is restyled (every theme switch).
    treeWidget->setUniformRowHeights(true);
    treeWidget->setAnimated(true);
    rows = new CatalogRowDelegate(treeWidget);
    treeWidget->setItemDelegate(rows);
    // Styled before the font and the showing polish the tree: a sheet set on
    // a polished tree restyles all of it.
    updateTheme(handler->getCurrentPageStyle());
    treeWidget->setFont(font);
    treeWidget->show();
    return container;
}

void CatalogUIService::makeCatalog(Catalog* root, PageStyle* style)
{
    makeCatalog(root);
    updateTheme(style);
}

void CatalogUIService::makeCatalog(Catalog* root)
{
    // Filled once per window: later complete parses (re-layouts) keep the tree.
    if (!root || root->children.empty() || !entries.isEmpty()) {
        return;
    }
    treeWidget->setAutoFillBackground(true);
    connect(treeWidget, &QTreeWidget::itemClicked, this, &CatalogUIService::entryCatalog);
    for (const std::unique_ptr<Catalog>& child : root->children) {
        auto* item = new QTreeWidgetItem(treeWidget, QStringList(QString::fromStdString(child->title)), child->index);
        addItem(child.get(), item);
    }
    treeWidget->setRootIsDecorated(true);
    handler->setUserSelectedCatalog(false);
}

void CatalogUIService::makeSubCatalog(Catalog* entry, QTreeWidgetItem* parent)
{
    for (const std::unique_ptr<Catalog>& child : entry->children) {
        auto* item = new QTreeWidgetItem(parent, QStringList(QString::fromStdString(child->title)), child->index);
        addItem(child.get(), item);
    }
}

void CatalogUIService::addItem(Catalog* entry, QTreeWidgetItem* item)
{
    if (!entries.contains(entry->index)) {
        entries.insert(entry->index, entry);
    }
    if (!items.contains(entry->order)) {
        items.insert(entry->order, item);
    }
    if (!entry->children.empty()) {
        makeSubCatalog(entry, item);
    }
}

void CatalogUIService::makeCatalogSelectd(Catalog* entry)
{
    if (!entry || entry->order < 0) {
        return;
    }
    QTreeWidgetItem* item = items.value(entry->order, nullptr);
    if (item && treeWidget->currentItem() != item) {
        // The parents it opens show at once: an animated expansion renders
        // the list into a picture first, and a frame may show it half open.
        treeWidget->setAnimated(false);
        treeWidget->setCurrentItem(item);
        treeWidget->setAnimated(true);
    }
}

void CatalogUIService::drawShownRowsAside()
{
    QWidget* viewport = treeWidget->viewport();
    const qreal ratio = viewport->devicePixelRatioF();
    QImage aside(viewport->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    aside.setDevicePixelRatio(ratio);
    aside.fill(Qt::transparent);
    QPainter painter(&aside);
    // Row by row through the delegate, not by the tree's own paint, which
    // first asks the window system where the pointer is: a round trip that
    // waits for the server to take the frame before.
    const QStyleOptionViewItem options = treeWidget->rowOptions();
    for (QModelIndex index = treeWidget->indexAt(QPoint(0, 0)); index.isValid();
         index = treeWidget->indexBelow(index)) {
        QStyleOptionViewItem row = options;
        row.rect = treeWidget->visualRect(index);
        if (row.rect.top() >= viewport->height()) {
            break;
        }
        rows->paint(&painter, row, index);
    }
}

void CatalogUIService::entryCatalog(QTreeWidgetItem* item, int)
{
    if (!item) {
        return;
    }
    if (item->childCount() > 0 && !item->isExpanded()) {
        item->setExpanded(true);
    }
    handler->runClose();
    handler->setUserSelectedCatalog(true);
    if (Catalog* entry = entries.value(item->type(), nullptr)) {
        handler->entryPageByCatalog(entry);
    }
}

void CatalogUIService::catalogExpand()
{
    QTreeWidgetItem* item = treeWidget->currentItem();
    if (item && item->childCount() > 0) item->setExpanded(true);
}

void CatalogUIService::catalogCollapse()
{
    QTreeWidgetItem* item = treeWidget->currentItem();
    if (item && item->childCount() > 0) item->setExpanded(false);
}

void CatalogUIService::catalogExpandAll() { treeWidget->expandAll(); }

void CatalogUIService::catalogCollapseAll() { treeWidget->collapseAll(); }

void CatalogUIService::catalogUp()
{
    if (QTreeWidgetItem* current = treeWidget->currentItem()) step(treeWidget->itemAbove(current));
}

void CatalogUIService::catalogDown()
{
    if (QTreeWidgetItem* current = treeWidget->currentItem()) step(treeWidget->itemBelow(current));
}

void CatalogUIService::step(QTreeWidgetItem* target)
{
    if (!target) {
        return;
    }
    entryCatalog(target);
    treeWidget->setCurrentItem(target);
}

void CatalogUIService::doubleClick(QString, qint64, QWidget*, QMouseEvent*)
{
    if (expandedAll) {
        treeWidget->collapseAll();
    } else {
        treeWidget->expandAll();
    }
    expandedAll = !expandedAll;
}

void CatalogUIService::mouseEnterCatalog(QEvent*)
{
    qDebug() << "mouseEnterCatalog";
    QGuiApplication::restoreOverrideCursor();
    handler->setReaderCursor(Qt::ArrowCursor);
}

void CatalogUIService::updateTheme(PageStyle* style)
{
    if (!style || !treeWidget) {
        return;
    }
    const PageStyle& s = *style;
    // The list is filled before the book is paginated and themed again when it
    // is: the same sheets are not set twice.
    StyleSheet::apply(headerStrip, "QWidget { background: " + s.listBackgroundColor + " } ");
    StyleSheet::apply(
        treeWidget,
        QStringLiteral(" QTreeWidget { background: %1; border-radius: 0px; border: none; color:%2; padding-left:3px; "
                       "padding-right:3px;} QTreeWidget::item { height:30px; } QTreeWidget::item:selected { "
                       "background-color:%3; color: %4; } QTreeWidget::item:hover { background-color:%5; color: %6;} "
                       "QTreeView::branch:closed:has-children { image: url(:/icon/icon/categoryClose.png); }  "
                       "QTreeView::branch:open:has-children { image: url(:/icon/icon/categoryOpen.png);  } "
                       "QTreeView::branch:selected { background: %7; }  QTreeView::branch { background: %8; } "
                       "QTreeView::branch:hover { background-color:%9; color: %10; }")
            .arg(s.listBackgroundColor)
            .arg(s.listTextColor)
            .arg(s.selectedBackgroundColor)
            .arg(s.selectedTextColor)
            .arg(s.selectedBackgroundColor)
            .arg(s.selectedTextColor)
            .arg(s.selectedBackgroundColor)
            .arg(s.listBackgroundColor)
            .arg(s.selectedBackgroundColor)
            .arg(s.selectedTextColor));
    // The inks the sheet above gives a row's text.
    if (rows) rows->setInks(QColor(s.listTextColor), QColor(s.selectedTextColor));
    treeWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    treeWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}
