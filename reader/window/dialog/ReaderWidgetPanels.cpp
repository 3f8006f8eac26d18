// The left panel with its lists and animations, the pop-up panels, the font
// loader, the search and the keyboard shortcuts.
#include "reader/window/dialog/ReaderWidget.h"

#include "reader/window/dialog/SelectMenuUIService.h"
#include "reader/window/fonts/TypeFaceLoaderThread.h"
#include "reader/window/fonts/TypeFacePanelService.h"
#include "reader/window/fonts/UserFontFiles.h"
#include "reader/window/lists/BookMarkUIService.h"
#include "reader/window/lists/BookNoteUIService.h"
#include "reader/window/lists/CatalogUIService.h"
#include "reader/window/lists/CatalogWidget.h"
#include "reader/window/lists/ReaderCommonFrame.h"
#include "reader/window/panels/HelpPanelService.h"
#include "reader/window/panels/WordSettingUIService.h"
#include "reader/window/search/SeachPanelService.h"

#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"
#include "app/foundation/widget/Splitter.h"
#include "app/foundation/window/Dialog.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/StressService.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/open/ReaderService.h"
#include "reader/engine/parse/ParseFinishData.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMutexLocker>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QShortcut>
#include <QSplitterHandle>
#include <QThread>
#include <QThreadPool>

namespace {

// Shared by the panel, the reading area and the splitter handle, so that their edges move together
// and no gap opens between them.
constexpr int AnimationMs = 400;

// The start is the target's geometry at the moment of this call, so an animation has to be made
// after any change to the target's place. The group is its parent and deletes it.
QPropertyAnimation* geometryAnimation(QWidget* target, const QRect& to, QObject* group)
{
    auto* animation = new QPropertyAnimation(target, "geometry", group);
    animation->setDuration(AnimationMs);
    animation->setKeyValueAt(0, target->geometry());
    animation->setKeyValueAt(1, to);
    return animation;
}

}  // namespace

// The catalog comes before makeLeft, which asks it for its widget. A set catalog is also what
// bookMarkPanel, notePanel and updatePanelsTheme take as the sign that the window has panels.
void ReaderWidget::initPanels()
{
    catalog = std::make_unique<CatalogUIService>(this);
    wordSetting = std::make_unique<WordSettingUIService>(this, this, dialog);
    wordSetting->init();
    typeFaces = std::make_unique<TypeFacePanelService>(this, dialog, this, hint, this);
    help = std::make_unique<HelpPanelService>(this, dialog);
    // Queued, so the list is built on a later turn of this widget's event loop and not inside the
    // code that emits the signal, whichever thread that runs on.
    connect(this, &ReaderWidget::makeCatalogList, this, &ReaderWidget::makeCatalogUI, Qt::QueuedConnection);

    // The three toggles share one slot, which tells them apart by the sender's object name: the
    // buttons have to be named "dir", "note" and "bookMark".
    for (const IconButton& toggle : {title.dir, title.note, title.bookMark}) {
        connect(toggle.button, &QPushButton::clicked, this, &ReaderWidget::dnbSwitch);
    }
    connect(title.wordSetting.button, &QPushButton::clicked, this, &ReaderWidget::showWordSettingPanel);
    connect(title.typeface.button, &QPushButton::clicked, this, &ReaderWidget::showTypeFaceSettingPanel);
    connect(title.help, &QPushButton::clicked, this, &ReaderWidget::showHelpPanel);
    makeLeft();
    initShortcut();
}

// -- Left panel ---------------------------------------------------------------

void ReaderWidget::makeLeft()
{
    // Only the catalog list is put in at the start. The other two join the same layout through
    // addList, which needs the layout made here.
    catalogListWidget = catalog->init(leftFrame);
    auto* layout = new QHBoxLayout(leftFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(catalogListWidget);
    // A list hidden at a theme switch takes the theme when shown.
    catalogListWidget->installEventFilter(this);
    // The end of the show animation shows currentList without a check, so it has to name a list
    // before the panel can first open.
    currentList = catalogListWidget;
    // Each list was styled for it as it was made.
    if (PageStyle* style = getCurrentPageStyle()) listsTheme = style->id;
}

// Runs at once for a list that is showing, or from eventFilter when a list marked as pending gets
// its Show event. The mark is cleared first, so later shows do not style it again. Whatever is
// neither the catalog nor the bookmark list is taken for the note list.
void ReaderWidget::themeList(QWidget* list)
{
    list->setProperty(ListThemePending, false);
    PageStyle* style = getCurrentPageStyle();
    if (list == catalogListWidget) {
        catalog->updateTheme(style);
    } else if (list == bookMarkListWidget) {
        bookMarks->updateTheme(style);
    } else {
        notes->updateTheme(style);
    }
}

// The bookmark and note lists are made when first used: most windows never
// show them, and made with the window they cost its first open their widgets
// and styles. The store holds the marks set before; the theme is the current one.
BookMarkUIService* ReaderWidget::bookMarkPanel()
{
    // Without a catalog there are no panels, and the caller gets null. The service is stored
    // before the list is filled, because makeBookMarkList does nothing while bookMarks is null.
    if (!bookMarks && catalog) {
        bookMarks = std::make_unique<BookMarkUIService>(this);
        bookMarkListWidget = addList(bookMarks->init(leftFrame));
        makeBookMarkList();
    }
    return bookMarks.get();
}

// Works as bookMarkPanel does: made once, null in a window without panels, and filled from the
// store only after notes is set, since makeNote checks it.
BookNoteUIService* ReaderWidget::notePanel()
{
    if (!notes && catalog) {
        notes = std::make_unique<BookNoteUIService>(this, fontName);
        noteListWidget = addList(notes->init(leftFrame));
        notes->updateTheme(getCurrentPageStyle());
        makeNote();
    }
    return notes.get();
}

// Makes the list if this is its first use. Code that should only look at the lists already there
// goes through madeLists instead.
QWidget* ReaderWidget::bookMarkList()
{
    bookMarkPanel();
    return bookMarkListWidget;
}

QWidget* ReaderWidget::noteList()
{
    notePanel();
    return noteListWidget;
}

QWidget* ReaderWidget::addList(QWidget* list)
{
    // Hidden before the layout takes it, which would otherwise show it.
    list->hide();
    leftFrame->layout()->addWidget(list);
    // The filter sees the list's Show event, where a theme change put off while the list was
    // hidden is caught up.
    list->installEventFilter(this);
    return list;
}

// Leaves out the lists not used yet, so callers can loop without null checks and without causing a
// list to be made.
QList<QWidget*> ReaderWidget::madeLists() const
{
    QList<QWidget*> lists;
    for (QWidget* list : {catalogListWidget, bookMarkListWidget, noteListWidget}) {
        if (list) lists.append(list);
    }
    return lists;
}

// What the animations resize and the hiding hides: the frame itself along with its lists.
QList<QWidget*> ReaderWidget::leftPanelParts() const { return madeLists() << leftFrame; }

// An unknown name gives a default-made IconButton that belongs to none of the toggles.
IconButton ReaderWidget::toggle(const QString& name) const
{
    if (name == QLatin1String("dir")) return title.dir;
    if (name == QLatin1String("note")) return title.note;
    if (name == QLatin1String("bookMark")) return title.bookMark;
    return IconButton();
}

// A click has one of three results. With the catalog showing, a click on "note" swaps the lists at
// once; a second click on "note" slides the panel away; a click on "dir" after that finds every
// list hidden and slides the panel in with the catalog.
void ReaderWidget::dnbSwitch()
{
    const QString name = sender() ? sender()->objectName() : QString();
    // A first click on "note" or "bookMark" makes its list here, still hidden, so the loops over
    // madeLists below already include it. Called without a sender, the name is empty and nothing
    // happens.
    QWidget* chosen = name == QLatin1String("dir")        ? catalogListWidget
                      : name == QLatin1String("note")     ? noteList()
                      : name == QLatin1String("bookMark") ? bookMarkList()
                                                          : nullptr;
    if (!chosen) {
        return;
    }
    // Set before any animation starts, because the show animation's end reads it to know which
    // list to reveal.
    currentList = chosen;
    // isHidden tells of the list's own hidden flag, not of whether its parent is on screen, so the
    // answer does not depend on the state of the window.
    const bool othersHidden = [&] {
        for (QWidget* list : madeLists()) {
            if (list != chosen && !list->isHidden()) return false;
        }
        return true;
    }();
    if (!chosen->isHidden()) {
        leftWidgetHideAnimation();
        switchDNBStyle(name, true);
        config->setLeftPanelStauts(false);
    } else if (othersHidden) {
        leftWidgetShowAnimation();
        switchDNBStyle(name, false);
        config->setLeftPanelStauts(true);
    } else {
        // The panel is already open and keeps its width, so the reading area does not change size
        // and neither an animation nor a re-layout is needed.
        leftFrame->show();
        for (QWidget* list : madeLists()) {
            list->setVisible(list == chosen);
        }
        switchDNBStyle(name, false);
        config->setLeftPanelStauts(true);
    }
}

// Redraws all three icons, so at most one looks selected. With "note" and unselected false, the
// note icon is the selected one and the other two are plain; with unselected true all three are
// plain.
void ReaderWidget::switchDNBStyle(QString name, bool unselected)
{
    PageStyle* style = getCurrentPageStyle();
    if (!style || !title.dir.label) {
        return;
    }
    const struct {
        const char* name;
        IconButton button;
        QString prefix;
    } toggles[] = {{"dir", title.dir, style->catalogListIcon},
                   {"note", title.note, style->noteListIcon},
                   {"bookMark", title.bookMark, style->bookmarkListIcon}};
    // Checked before any icon is touched: in the loop below an unknown name would match nothing
    // and turn all three icons plain.
    bool known = false;
    for (const auto& toggle : toggles) {
        known = known || name == QLatin1String(toggle.name);
    }
    if (!known) {
        return;
    }
    for (const auto& toggle : toggles) {
        const bool selected = name == QLatin1String(toggle.name) && !unselected;
        const QString path = makeIconPath(toggle.prefix, selected, style);
        showIcon(toggle.button.label, path);
        toggle.button.label->setProperty("picturePath", path);
    }
}

void ReaderWidget::leftWidgetHideAnimation()
{
    // A window without a theme has no panels.
    if (!catalogListWidget) {
        return;
    }
    // While this is set resizeEvent starts no re-layout; otherwise each step of the animation that
    // changes the size by enough could start one.
    isAnimating = true;
    const int w = leftFrame->width();
    // Kept for the show animation: the frame is squeezed to a width of 1 below, so its old width
    // could not be read back from it.
    leftPanelWidth = w;
    // Made without a parent: DeleteWhenStopped frees the group and, with it, the animations it
    // owns.
    auto* group = new QParallelAnimationGroup();
    for (QWidget* target : leftPanelParts()) {
        const QRect g = target->geometry();
        group->addAnimation(geometryAnimation(target, QRect(g.x(), g.y(), 1, g.height()), group));
    }
    const QRect self = geometry();
    // The reading area grows by what the panel gives up. With a panel 250 wide and the area at x
    // 250 with width 750, it ends at x 0 with width 1000.
    group->addAnimation(geometryAnimation(this, QRect(self.x() - w, self.y(), self.width() + w, self.height()), group));
    // Handle 1 lies between the splitter's first two widgets. It is moved by the same distance, as
    // the geometries are set directly and not by the splitter.
    if (QSplitterHandle* handle = splitter->handle(1)) {
        const QRect g = handle->geometry();
        group->addAnimation(geometryAnimation(handle, g.translated(-w, 0), group));
    }
    connect(group, &QAbstractAnimation::finished, this, &ReaderWidget::leftWidgetHideAnimationFinished);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

// The reverse of the hide animation, using the width kept in leftPanelWidth. It only sets
// geometries: the frame and the current list are shown when it has finished.
void ReaderWidget::leftWidgetShowAnimation()
{
    isAnimating = true;
    const int w = leftPanelWidth;
    auto* group = new QParallelAnimationGroup();
    for (QWidget* target : leftPanelParts()) {
        const QRect g = target->geometry();
        group->addAnimation(geometryAnimation(target, QRect(g.x(), g.y(), w, g.height()), group));
    }
    const QRect self = geometry();
    // With a kept width of 250, an area at x 0 and 1000 wide ends at x 250 and 750 wide.
    group->addAnimation(geometryAnimation(this, QRect(self.x() + w, self.y(), self.width() - w, self.height()), group));
    if (QSplitterHandle* handle = splitter->handle(1)) {
        const QRect g = handle->geometry();
        group->addAnimation(geometryAnimation(handle, g.translated(w, 0), group));
    }
    connect(group, &QAbstractAnimation::finished, this, &ReaderWidget::leftWidgetShowAnimationFinished);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ReaderWidget::leftWidgetHideAnimationFinished()
{
    for (QWidget* widget : leftPanelParts()) {
        // Each list is hidden itself, not just the frame around it: dnbSwitch reads the lists' own
        // flags to see that the panel is closed and has to slide in.
        widget->hide();
    }
    isAnimating = false;
    // Before the first page the area takes its size when the page arrives.
    if (isFirstShow) {
        return;
    }
    // The one re-layout for the whole animation, made with the final width.
    areaUpdate();
}

void ReaderWidget::leftWidgetShowAnimationFinished()
{
    leftFrame->show();
    // Only the current list is shown, which keeps the others hidden and one list at a time in the
    // panel.
    currentList->show();
    isAnimating = false;
    if (isFirstShow) {
        return;
    }
    areaUpdate();
}

// -- Catalog and lists ------------------------------------------------------

void ReaderWidget::makeCatalogUI()
{
    // Both a missing reading service and missing parse results end in the message, and the list
    // stays as it was.
    ParseFinishData* data = readService ? readService->getParseFinishData() : nullptr;
    if (!data) {
        showMessage(QStringLiteral("电子书解析出现问题，请联系技术支持 !!"));
        return;
    }
    catalog->makeCatalog(data->getCatalog(), getCurrentPageStyle());
}

void ReaderWidget::showCatalogEarly()
{
    // Runs from a queued call, so the state is looked at again here; without readerService there
    // is no mutex to take.
    if (!readerService) {
        return;
    }
    ParseFinishData* data = nullptr;
    {
        // Made on the parse thread that reports the first page.
        QMutexLocker locker(readerService->getMutex());
        // The mutex covers only the fetching of the pointer. Building the rows is slow and happens
        // after its release, so the parse thread is not held up by it.
        data = readService->getParseFinishData();
    }
    // Before the first page the results are not there yet: the page's
    // first paint shows the list. A list filled selects the shown entry.
    if (!data) {
        return;
    }
    // Only the filling that turns an empty list into one with rows is painted at once. A list that
    // had rows before, or a book without catalog entries, is left to the usual updates.
    const bool filledBefore = catalog->tree()->topLevelItemCount() > 0;
    catalog->makeCatalog(data->getCatalog(), getCurrentPageStyle());
    if (!filledBefore && catalog->tree()->topLevelItemCount() > 0 && catalogListWidget->isVisible()) {
        // Drawn first off screen, while the window system still takes the
        // page's frame (a paint on screen waits for that).
        catalog->drawShownRowsAside();
        // Painted now: an update would wait behind the work queued since.
        catalogListWidget->repaint();
    }
}

// The entry is looked up under the reading mutex, which is released before the list is touched.
// Both reading services have to exist when this is called.
void ReaderWidget::selectShownCatalog()
{
    Catalog* shown = nullptr;
    {
        QMutexLocker locker(readerService->getMutex());
        shown = readService->shownCatalog();
    }
    makeCatalogSelectd(shown);
}

void ReaderWidget::makeCatalogSelectd(Catalog* entry)
{
    if (catalog) catalog->makeCatalogSelectd(entry);
}

// Rebuilds the rows from the store's notes. Before the note list's first use this does nothing,
// and nothing is lost: notePanel calls it once the list is made.
void ReaderWidget::makeNote()
{
    if (notes && readService) notes->makeNoteList(*readService->getStressService()->getNotes(), getCurrentPageStyle());
}

// As makeNote: callers need not know whether the bookmark list exists yet, since its making fills
// it from the store.
void ReaderWidget::makeBookMarkList()
{
    if (bookMarks && readService) {
        bookMarks->makeBookMarkList(*readService->getStressService()->getBookMarks(), getCurrentPageStyle());
    }
}

// This and the five methods after it are bound to keys by name in initShortcut, so a renaming has
// to be repeated there. The keys are bound after the catalog is made, so they do not check it.
void ReaderWidget::catalogExpandAll() { catalog->catalogExpandAll(); }

void ReaderWidget::catalogCollapseAll() { catalog->catalogCollapseAll(); }

void ReaderWidget::catalogCollapse() { catalog->catalogCollapse(); }

void ReaderWidget::catalogExpand() { catalog->catalogExpand(); }

void ReaderWidget::catalogUp() { catalog->catalogUp(); }

void ReaderWidget::catalogDown() { catalog->catalogDown(); }

// -- Pop-up panels -----------------------------------------------------------

void ReaderWidget::showWordSettingPanel()
{
    // The panel is 300 wide and stays 5 pixels clear of the right edge: in a dialog 1200 wide it
    // runs from 895 to 1195. Its top is 5 pixels below the title bar.
    wordSetting->showWordSettingPanel(dialog->width() - 305, titleWidget->height() + 5, QSize(300, height() - 20),
                                      getCurrentPageStyle());
}

// May be called in a window without panels; the reading area gets the focus back in either case.
void ReaderWidget::hideWordSettingPanel()
{
    if (wordSetting) wordSetting->hideWordSettingPanel();
    setReaderFocus();
}

void ReaderWidget::showTypeFaceSettingPanel()
{
    typeFaces->showTypeFaceSettingPanel(dialog->width() - 305, titleWidget->height() + 5);
}

void ReaderWidget::hideTypeFaceSettingPanel()
{
    if (typeFaces) typeFaces->hideTypeFaceSettingPanel();
    setReaderFocus();
}

void ReaderWidget::showHelpPanel() { help->showHelpPanel(); }

void ReaderWidget::hideHotKeysTable()
{
    if (help) help->hideHelpPanel();
    setReaderFocus();
}

// The keys for text size, page mode, line space and theme go through the settings panel's service
// instead of writing the configuration here.
void ReaderWidget::wordToBig() { wordSetting->textSize(QStringLiteral("add")); }

void ReaderWidget::wordToSmall() { wordSetting->textSize(QStringLiteral("dec")); }

void ReaderWidget::singlePage() { wordSetting->singlePage(); }

void ReaderWidget::doublePage() { wordSetting->doublePage(); }

void ReaderWidget::updateLineSpace() { wordSetting->updateLineSpace(); }

void ReaderWidget::updateSwitchTheme() { wordSetting->updateSwitchTheme(); }

void ReaderWidget::updatePanelsTheme()
{
    PageStyle* style = getCurrentPageStyle();
    if (!catalog || !style) {
        return;
    }
    const auto isShown = [](QWidget* list) { return list && !list->isHidden(); };
    // With no list showing the name falls back to "dir", because switchDNBStyle ignores an unknown
    // name. The hidden frame then makes all three icons plain, but they still get the new theme's
    // pictures.
    const QString shown = isShown(catalogListWidget)    ? QStringLiteral("dir")
                          : isShown(noteListWidget)     ? QStringLiteral("note")
                          : isShown(bookMarkListWidget) ? QStringLiteral("bookMark")
                                                        : QStringLiteral("dir");
    switchDNBStyle(shown, leftFrame->isHidden() || isAnimating);
    // Only one list shows at a time: restyling the others for a new theme
    // waits for their showing.
    const bool newTheme = style->id != listsTheme;
    // Stored only after the comparison, which needs the id from before. A repeated call with the
    // same theme therefore restyles the list on show and leaves the hidden ones unmarked.
    listsTheme = style->id;
    for (QWidget* list : madeLists()) {
        if (!list->isHidden()) {
            themeList(list);
        } else if (newTheme) {
            // eventFilter finds this mark when the list is next shown. A list not made yet needs
            // none, as it is made with the theme current at that time.
            list->setProperty(ListThemePending, true);
        }
    }
    wordSetting->updateTheme(style);
    typeFaces->updateTheme();
    search->updateTheme();
}

// -- Fonts --------------------------------------------------------------------

void ReaderWidget::loadTypeFace()
{
    // The loader stays in fontLoader after its run, so the fonts are loaded at most once for this
    // window.
    if (!fontFiles || fontLoader) {
        return;
    }
    fontLoader = std::make_unique<TypeFaceLoaderThread>(fontFiles, getUserId(), thread());
    // Queued, so the fonts are handed to the panel on this widget's thread although the loader
    // works in the pool.
    connect(fontLoader.get(), &TypeFaceLoaderThread::success, this, &ReaderWidget::typefaceLoadSuccess,
            Qt::QueuedConnection);
    // fontLoader goes on owning the loader, and typefaceLoadSuccess still reads it after the run:
    // the pool must not delete it.
    workPool->start(fontLoader.get());
}

void ReaderWidget::typefaceLoadSuccess()
{
    if (fontLoader && typeFaces) typeFaces->setUserFonts(fontLoader->takeFonts(), fontFiles->libraryFolder());
}

// -- Search -------------------------------------------------------------------

QWidget* ReaderWidget::makeSeachInput(QFont font)
{
    // The mutex is asked for at each use, because the reading service may come later than the
    // search field. Until then the function gives null, which its user has to expect. The
    // selection menu must already exist, as it is connected below.
    search = std::make_unique<SeachPanelService>(this, dialog, this, titleWidget, [this]() -> QMutex* {
        return readerService ? readerService->getMutex() : nullptr;
    });
    // The selection menu's "搜索" searches the book for the selected text.
    connect(selectMenu.get(), &SelectMenuUIService::searchInBook, this, [this](QString text) {
        search->showSearchResult();
        search->runSeach(text);
    });
    return search->initSeachInputEdit(font);
}

void ReaderWidget::runSeach(QString text)
{
    if (search) search->runSeach(text);
}

void ReaderWidget::hideSeachResultPanel()
{
    if (search) search->hideSeachResultPanel();
}

// The flag says whether the typed text goes too; a press on the page passes true. hasFocus is
// false while the window is inactive, so the dialog's focus widget is also compared: it names the
// field that would get the focus back on activation.
void ReaderWidget::takeFocusFromSearch(bool empty)
{
    LineEdit* input = search ? search->inputEdit() : nullptr;
    if (!input) {
        return;
    }
    if (empty) {
        input->clear();
    }
    // The arrow keys turn pages again: the field no longer takes them.
    if (input->hasFocus() || dialog->focusWidget() == input) {
        setReaderFocus();
    }
}

void ReaderWidget::clearSeachResult()
{
    if (search) search->clearSeachResult();
}

void ReaderWidget::closePanels()
{
    if (search) search->closeSearch();
}

// -- Shortcuts ------------------------------------------------------------------

void ReaderWidget::initShortcut()
{
    // Key codes, not texts: parsing a text sequence looks up every key and
    // modifier name, and the window binds its keys before its first page.
    setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Right, SLOT(catalogExpandAll()), false);
    setShortcut(Qt::CTRL | Qt::SHIFT | Qt::Key_Left, SLOT(catalogCollapseAll()), false);
    setShortcut(Qt::CTRL | Qt::Key_Left, SLOT(catalogCollapse()), false);
    setShortcut(Qt::CTRL | Qt::Key_Right, SLOT(catalogExpand()), false);
    setShortcut(Qt::CTRL | Qt::Key_Up, SLOT(catalogUp()), false);
    setShortcut(Qt::CTRL | Qt::Key_Down, SLOT(catalogDown()), false);
    // The paging keys repeat, so holding one goes on turning pages. The other shortcuts act once
    // for each press.
    setShortcut(Qt::Key_Right, SLOT(entryNextPage()), true);
    setShortcut(Qt::Key_Left, SLOT(entryPreviousPage()), true);
    setShortcut(Qt::Key_PageDown, SLOT(entryNextPage()), true);
    setShortcut(Qt::Key_PageUp, SLOT(entryPreviousPage()), true);
    setShortcut(Qt::Key_Down, SLOT(entryNextPage()), true);
    setShortcut(Qt::Key_Up, SLOT(entryPreviousPage()), true);
    setShortcut(Qt::CTRL | Qt::Key_1, SLOT(toFirstPage()), false);
    setShortcut(Qt::Key_Home, SLOT(toFirstPage()), false);
    // On many keyboards plus shares its key with the equals sign, so this enlarges the text
    // without Shift.
    setShortcut(Qt::CTRL | Qt::Key_Equal, SLOT(wordToBig()), false);
    setShortcut(Qt::CTRL | Qt::Key_Minus, SLOT(wordToSmall()), false);
    setShortcut(Qt::CTRL | Qt::Key_S, SLOT(singlePage()), false);
    setShortcut(Qt::CTRL | Qt::Key_D, SLOT(doublePage()), false);
    setShortcut(Qt::CTRL | Qt::Key_L, SLOT(updateLineSpace()), false);
    setShortcut(Qt::CTRL | Qt::Key_T, SLOT(updateSwitchTheme()), false);
    setShortcut(Qt::SHIFT | Qt::Key_Space, SLOT(showMinimized()), false);
    setShortcut(Qt::Key_Escape, SLOT(closeReaderWindow()), false);
}

// The shortcut is a child of this widget and goes with it. Its context is Qt's default, the whole
// window, so a key can act while another widget of the window has the focus.
void ReaderWidget::setShortcut(int key, const char* slot, bool autoRepeat)
{
    auto* shortcut = new QShortcut(this);
    shortcut->setKey(QKeySequence(key));
    shortcut->setAutoRepeat(autoRepeat);
    // The slot arrives as text from SLOT, which only the string form of connect takes. A misspelt
    // or undeclared slot still compiles and shows just as a warning at run time, with a key that
    // does nothing.
    connect(shortcut, SIGNAL(activated()), this, slot);
}
