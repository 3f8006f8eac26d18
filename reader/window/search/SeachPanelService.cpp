/*
 * Drives a book search from the typed text to marks on the page. runSeach() ends the earlier
 * search through endRun(), then starts a SeachRun or, until wholeBookRead(), parks the text in
 * waiting. The run's signals come back to seachFound() and seachFinish(), which fill hitList and
 * the rows; a click on a row turns to the hit's page and marks it there. The hits belong to the
 * run, so endRun() takes the marks off the page and empties hitList before it frees the run. The
 * panel's widgets are null until build(), which the first opening calls.
 */
#include "reader/window/search/SeachPanelService.h"

#include "reader/window/base/ReaderHandler.h"
#include "reader/window/search/SeachHandler.h"
#include "reader/window/search/SeachHitDelegate.h"
#include "reader/window/search/SeachRun.h"

#include "app/foundation/system/SystemService.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LineEdit.h"
#include "app/foundation/widget/StyleSheet.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/pixmap/PixmapService.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/layout/Page.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/engine/stress/TextStress.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QProgressBar>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QFont pixelFont(int pixels)
{
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(QFont::Normal);
    return font;
}

// Drops the search-hit marks a page side shows.
void dropHits(TextPage* side)
{
    // A page may lack a side, so callers pass the pointer unchecked.
    if (!side) return;
    auto& marks = side->stresses;
    marks.erase(std::remove_if(marks.begin(), marks.end(),
                               [](AbstractTextStressBase* mark) {
                                   // Marks without a record or of another type stay. Deleting
                                   // inside the predicate works because remove_if asks once per
                                   // element, and erase() then only discards the leftover
                                   // pointers.
                                   Stress* record = mark->getStress();
                                   if (record && record->stressType == TextPage::SearchHitType) {
                                       delete mark;
                                       return true;
                                   }
                                   return false;
                               }),
                marks.end());
}

}  // namespace

SeachPanelService::SeachPanelService(ReaderHandler* handler, QWidget* host, QWidget* readerWidget,
                                     QWidget* titleWidget, std::function<QMutex*()> readingMutex)
    : handler(handler),
      host(host),
      readerWidget(readerWidget),
      titleWidget(titleWidget),
      readingMutex(std::move(readingMutex))
{
}

// After an earlier closeSearch() with no search since, there is no run and no hit left, so this
// touches neither handler nor page.
SeachPanelService::~SeachPanelService() { closeSearch(); }

LineEdit* SeachPanelService::initSeachInputEdit(QFont font)
{
    input = new LineEdit();
    input->setPlaceholderText(QStringLiteral("输入搜索内容, 并回车"));
    input->setFont(font);
    input->setAlignment(Qt::AlignCenter);
    input->setAttribute(Qt::WA_MacShowFocusRect, false);
    input->setFixedSize(200, 22);
    input->setTextMargins(0, 0, 10, 0);
    input->setFocusPolicy(Qt::StrongFocus);
    input->clearFocus();
    connect(input, &QLineEdit::returnPressed, this, qOverload<>(&SeachPanelService::runSeach));
    connect(input, &LineEdit::mousePress, this, &SeachPanelService::seachInputMousePressIn);
    return input;
}

void SeachPanelService::seachInputMousePressIn(QMouseEvent*)
{
    if (!panelDialog || panelDialog->isHidden()) {
        showSearchResult();
        updateSeachHistoryUI();
        // Closing the other pop-ups gave the page the focus; the keys the
        // reader types next belong to the field clicked.
        input->setFocus(Qt::MouseFocusReason);
    }
}

// Without a field the text is empty, and the overload below ignores it.
void SeachPanelService::runSeach() { runSeach(input ? input->text() : QString()); }

void SeachPanelService::runSeach(QString text)
{
    text = text.trimmed();
    // The same text again starts nothing while its search runs; once it has
    // ended it runs anew.
    if (text.isEmpty() || (text == current && isSearching()) || !handler->getAbstractReadService()) {
        return;
    }
    // Reached from the keyboard before the panel was ever opened: build it.
    if (!panelDialog) {
        showSearchResult();
    }
    // Set before the search starts: startRun() searches for this text, and the slots drop any news
    // while it is empty.
    current = text;
    stop->show();
    busy->show();
    saveSeachHistory(text);
    updateSeachHistoryUI();
    // Joins the old search's threads, so this call blocks until they have ended. From here on no
    // old hit is listed or marked, and the rows can be emptied.
    endRun();
    makeSeachUI();
    if (!bookRead) {
        // A scan now would find the blocks read so far and report a part as the whole.
        waiting = text;
        status->setText(QStringLiteral("正在读取全书, 读完后开始搜索..."));
        return;
    }
    startRun();
}

void SeachPanelService::wholeBookRead()
{
    // Stays set, so later searches start at once instead of waiting.
    bookRead = true;
    if (!waiting.isEmpty()) {
        // startRun() reads current, which runSeach() set to the same text. Clearing waiting first
        // leaves the run alone to decide what isSearching() returns.
        waiting.clear();
        startRun();
    }
}

void SeachPanelService::startRun()
{
    AbstractReadService* readService = handler->getAbstractReadService();
    if (!readService || current.isEmpty()) {
        return;
    }
    status->setText(QStringLiteral("搜索中..."));
    PageStyle* style = handler->getCurrentPageStyle();
    const QString progress = style ? style->linkColor : QString();
    const std::string open = ("<span style=\"font-weight:bold; color: " + progress + "; \" >  ").toStdString();
    const std::string close = "  </span>";
    // Ids only tell searches apart; the clock may repeat within a millisecond.
    static long long lastId = 0;
    // Takes the clock or one more than the last id, whichever is larger: with the clock at 1000
    // twice in a row, the ids are 1000 and 1001. The static counter is shared by all panels in the
    // process.
    const long long id = std::max(QDateTime::currentMSecsSinceEpoch(), lastId + 1);
    lastId = id;
    // No run is left at this point: runSeach() has called endRun(), and a text gets into waiting
    // only after that call. The service must outlive the run, which keeps working with it on the
    // scan thread.
    run = std::make_unique<SeachRun>(id, current, open, close, readService);
    finished = false;
    // The signals are emitted on the pump thread; queued delivery runs the slots on the panel's
    // own thread, where widgets may be touched. It also means the pump never waits for the panel,
    // so joining it from here cannot deadlock on a slot. News may still be delivered after its run
    // is gone, hence the id check in the slots.
    connect(run->getHandler(), &SeachHandler::found, this, &SeachPanelService::seachFound, Qt::QueuedConnection);
    connect(run->getHandler(), &SeachHandler::finish, this, &SeachPanelService::seachFinish, Qt::QueuedConnection);
    run->start();
}

void SeachPanelService::endRun()
{
    // The order matters: first the threads end, then the marks leave the page, and last the run
    // goes and frees the hits. dropHits() reads the record behind each mark, so it has to come
    // before run.reset().
    if (run) {
        run->stop();
    }
    if (!hitList.isEmpty()) {
        // Marks come only from hits in hitList, so with an empty list the page and its mutex are
        // left alone.
        if (AbstractReadService* readService = handler->getAbstractReadService()) {
            QMutexLocker locker(readingMutex());
            Page* page = readService->getPage();
            dropHits(page->leftPage.get());
            dropHits(page->rightPage.get());
        }
        hitList.clear();
    }
    run.reset();
    finished = false;
}

void SeachPanelService::closeSearch()
{
    endRun();
    current.clear();
    waiting.clear();
}

void SeachPanelService::runSeachFromHistory(int index)
{
    // The index is that of the button. The label's text is searched, and the search moves it to
    // the head of the history.
    if (index >= 0 && index < historyTexts.size()) {
        runSeach(historyTexts[index]->text());
    }
}

void SeachPanelService::saveSeachHistory(QString text)
{
    // The separator cannot be part of an entry: such a text is searched, not kept.
    if (text.contains(QLatin1Char('|'))) {
        return;
    }
    ConfigCoreService* config = handler->getConfigCoreService();
    const QStringList old = config->getSeachHistory().split(QLatin1Char('|'));
    // The new text goes first and an old copy of it is skipped: "a|b|c|" and the text b give
    // "b|a|c|". At most five old entries follow, so with six stored, a to f, the text g gives
    // "g|a|b|c|d|e|" and f drops out.
    QString stored = text + QLatin1Char('|');
    for (int i = 0; i < std::min<int>(HistorySize - 1, old.size()); ++i) {
        if (!old[i].isEmpty() && old[i] != text) {
            stored += old[i] + QLatin1Char('|');
        }
    }
    config->setSeachHistory(stored);
}

void SeachPanelService::updateSeachHistoryUI()
{
    if (!panelDialog) return;
    const QStringList entries = handler->getConfigCoreService()->getSeachHistory().split(QLatin1Char('|'));
    // The stored string ends with a separator, so the split yields an empty last entry; the check
    // below leaves its button hidden, like those beyond the end. Each button is reset first, so a
    // shorter history leaves no old text behind.
    for (int i = 0; i < history.size(); ++i) {
        QLabel* label = historyTexts[i];
        label->clear();
        history[i]->setEnabled(false);
        history[i]->hide();
        if (i < entries.size() && !entries[i].isEmpty()) {
            label->setText(entries[i]);
            label->setToolTip(entries[i]);
            history[i]->setEnabled(true);
            history[i]->show();
            // A text narrower than the label's 42 pixels is centred; a wider one is aligned left,
            // so that its beginning stays visible.
            const bool fits = QFontMetrics(label->font()).horizontalAdvance(entries[i]) < label->width();
            label->setAlignment(fits ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
        }
    }
}

void SeachPanelService::showSearchResult()
{
    handler->runClose();
    if (!panelDialog) {
        build();
    }
    updateSeachHistoryUI();
    // The window may have changed size since the last opening.
    const int height = readerWidget->height() - 10;
    panelDialog->setFixedSize(300, height);
    // The header takes 70 and the status row 30: a reader 800 high gives a panel of 790 and a list
    // of 690. Keep these numbers in step with the fixed heights in build().
    rowView->setFixedHeight(height - 70 - 30);
    // The panel is 300 wide and keeps 10 pixels from the right edge: in a host 1200 wide it spans
    // 890 to 1190. Vertically it starts 10 below the title bar.
    panelDialog->move(host->width() - 310, (titleWidget ? titleWidget->height() : 0) + 10);
    stylePanel();
    panelDialog->show();
    panelDialog->raise();
}

void SeachPanelService::build()
{
    panelDialog = new Dialog(host);
    // These flags name no window type, so the panel becomes a child widget inside host rather than
    // a window of its own, and move() takes host coordinates.
    panelDialog->setWindowFlags(Qt::FramelessWindowHint);
    panelDialog->setModal(false);
    panelDialog->setStyleSheet(QStringLiteral(" QDialog { background:transparent; border-image:none; }"));
    auto* grid = new QGridLayout(panelDialog);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);

    header = new QWidget();
    header->setFixedHeight(70);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(10, 0, 10, 0);
    headerLayout->setSpacing(0);
    auto* firstLine = new QWidget();
    auto* firstLayout = new QHBoxLayout(firstLine);
    firstLayout->setContentsMargins(0, 0, 0, 0);
    historyTitle = new QLabel(QStringLiteral("搜索历史"));
    historyTitle->setFont(pixelFont(12));
    historyTitle->setFixedHeight(30);
    historyTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    firstLayout->addWidget(historyTitle, 0, Qt::AlignLeft);
    const QString closePicture = QStringLiteral(":/reader/reader/windows_close_1.png");
    const QPixmap picture = PixmapService::makeScaledPixmap(closePicture);
    const IconButton close = Button::makeToolButton(picture.size(), QStringLiteral("close"), QString());
    close.label->setPixmap(picture);
    connect(close.button, &QPushButton::clicked, this, &SeachPanelService::hideSeachResultPanel);
    firstLayout->addWidget(close.button, 0, Qt::AlignRight);
    headerLayout->addWidget(firstLine);

    auto* historyRow = new QWidget();
    historyRow->setFixedHeight(40);
    historyRow->setStyleSheet(QStringLiteral(" QWidget {  background:transparent; border:none; }"));
    auto* historyLayout = new QHBoxLayout(historyRow);
    historyLayout->setContentsMargins(10, 10, 10, 10);
    historyLayout->setSpacing(5);
    // history and historyTexts are filled side by side, so one index fits both. The click handler
    // captures i by value, which gives each button its own entry.
    for (int i = 0; i < HistorySize; ++i) {
        auto* button = new Button();
        button->setFixedSize(45, 18);
        button->setFont(pixelFont(12));
        auto* buttonLayout = new QHBoxLayout(button);
        buttonLayout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel();
        // Typed texts: shown as they stand.
        label->setTextFormat(Qt::PlainText);
        label->setFixedWidth(42);
        label->setFont(pixelFont(12));
        buttonLayout->addWidget(label, 0, Qt::AlignCenter);
        connect(button, &QPushButton::clicked, this, [this, i] { runSeachFromHistory(i); });
        history.append(button);
        historyTexts.append(label);
        historyLayout->addWidget(button);
        historyLayout->addStretch();
    }
    headerLayout->addWidget(historyRow);
    grid->addWidget(header, 0, 0, Qt::AlignTop);

    auto* statusRow = new QWidget();
    statusRow->setFixedHeight(30);
    auto* statusLayout = new QHBoxLayout(statusRow);
    statusLayout->setContentsMargins(10, 0, 10, 0);
    status = new QLabel();
    status->setFont(pixelFont(12));
    status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusLayout->addWidget(status, 0, Qt::AlignLeft);
    stop = new Button();
    stop->setText(QStringLiteral("停止搜索"));
    stop->setFixedSize(60, 20);
    stop->setFont(pixelFont(12));
    stop->hide();
    connect(stop, &QPushButton::clicked, this, &SeachPanelService::stopSeach);
    statusLayout->addWidget(stop, 0, Qt::AlignRight);
    grid->addWidget(statusRow, 1, 0, Qt::AlignTop);

    busy = new QProgressBar();
    busy->setOrientation(Qt::Horizontal);
    busy->setFixedHeight(2);
    busy->setTextVisible(false);
    // An empty range makes the bar a moving busy indicator without a percentage; the scan reports
    // no progress, only hits and its end.
    busy->setRange(0, 0);
    busy->hide();
    grid->addWidget(busy, 2, 0, Qt::AlignTop);

    rowView = new QListWidget();
    rowView->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    rowView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    rowView->setMouseTracking(true);
    // Lets the view measure one row for all of them, which holds as long as the delegate returns
    // the same height for each.
    rowView->setUniformItemSizes(true);
    rowView->setFrameShape(QFrame::NoFrame);
    rowView->setSelectionMode(QAbstractItemView::NoSelection);
    rowView->setFocusPolicy(Qt::NoFocus);
    // setItemDelegate() does not take ownership; rowView as parent frees the delegate.
    delegate = new SeachHitDelegate(rowView);
    rowView->setItemDelegate(delegate);
    connect(rowView, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { gotoTargetFromSeachResult(rowView->row(item)); });
    grid->addWidget(rowView, 3, 0, Qt::AlignTop);
}

void SeachPanelService::makeSeachUI() { clearSeachResult(); }

void SeachPanelService::clearSeachResult()
{
    // The list does not exist before the first opening. Only rows go here; hitList and the hits
    // stay.
    if (rowView) rowView->clear();
}

int SeachPanelService::rowCount() const { return rowView ? rowView->count() : 0; }

void SeachPanelService::seachFound(long long id)
{
    // A superseded or stopped search's news: its hits went with it.
    if (!run || run->getId() != id || current.isEmpty()) {
        return;
    }
    const bool shown = panelDialog && !panelDialog->isHidden();
    // takeHits() returns each hit once. Several found signals may be pending together: the first
    // takes all that is ready, and the later ones find nothing and add no row twice.
    for (Stress* hit : run->takeHits()) {
        hitList.append(hit);
        if (shown) updateSeachResult(hit, hitList.size() - 1);
    }
}

void SeachPanelService::seachFinish(long long id, int count)
{
    if (!run || run->getId() != id || current.isEmpty()) {
        return;
    }
    // Collects whatever is still ready before the end is reported. Usually the found signals
    // queued ahead of this one have taken it all, and the call adds nothing.
    seachFound(id);
    // The run itself is kept, since it owns the hits the rows lead to; this flag alone makes
    // isSearching() false.
    finished = true;
    status->setText(QStringLiteral("搜索完成, 共 ") + QString::number(count) + QStringLiteral("  条 "));
    busy->reset();
    busy->hide();
    stop->hide();
}

void SeachPanelService::updateSeachResult(Stress* hit, int index)
{
    if (!rowView) return;
    PageStyle* style = handler->getCurrentPageStyle();
    // Given the view as parent, the item appends itself to the list and belongs to it. Numbers
    // shown count from 1, so index 0 reads "1.".
    auto* item = new QListWidgetItem(rowView);
    // The context was escaped when the hit was made; the rest is our own markup.
    item->setData(SeachHitDelegate::MarkupRole, "<span style=\"color: " + (style ? style->linkColor : QString()) +
                                                     "; \" >" + QString::number(index + 1) + ". </span>      " +
                                                     QString::fromStdString(hit->commentcontent));
}

void SeachPanelService::gotoTargetFromSeachResult(int index)
{
    AbstractReadService* readService = handler->getAbstractReadService();
    if (index < 0 || index >= hitList.size() || !readService) {
        return;
    }
    Stress* hit = hitList[index];
    // The page has to turn first: the marks below go on whichever page is shown after this call.
    handler->entryPageByNumber(hit->getNumber());
    {
        QMutexLocker locker(readingMutex());
        Page* page = readService->getPage();
        const bool twoPages = handler->getConfigCoreService()->getPageNum() == PageIndexService::DoublePage;
        // In single-page mode the right side is passed as null and skipped. A hit that runs across
        // both sides gets a mark on each.
        for (TextPage* side : {page->leftPage.get(), twoPages ? page->rightPage.get() : nullptr}) {
            if (!side || !side->start || !side->end) continue;
            auto mark = std::make_unique<TextStress>(hit);
            if (mark->intersects(&side->start->position, &side->end->position)) {
                // The side now holds the mark as a plain pointer, which dropHits() deletes later.
                // A mark that does not meet this side is freed by its unique_ptr.
                side->stresses.push_back(mark.release());
            }
        }
    }
    handler->repaint();
}

void SeachPanelService::stopSeach()
{
    // Also covers the time before build(): a run or a waiting text exists only once runSeach() has
    // made the panel, so the widgets below are not null.
    if (!run && waiting.isEmpty()) return;
    // An empty current makes the slots ignore signals still queued, and lets the same text be
    // searched again.
    current.clear();
    waiting.clear();
    stop->hide();
    busy->hide();
    // Ends the threads but keeps the run, so the hits already listed can still be clicked.
    if (run) run->stop();
    finished = true;
    status->setText(QStringLiteral("搜索结束"));
}

void SeachPanelService::hideSeachResultPanel()
{
    // Comes before the status is emptied, because stopping writes its own message there. The hits
    // and their marks on the page stay until endRun().
    stopSeach();
    if (!panelDialog) return;
    status->clear();
    clearSeachResult();
    makeSeachUI();
    panelDialog->hide();
    // The arrow keys turn pages again.
    host->setFocus(Qt::OtherFocusReason);
}

void SeachPanelService::updateTheme()
{
    PageStyle* style = handler->getCurrentPageStyle();
    if (input && style) {
        const QString look = " border-radius: 10px; border:0px solid " + style->borderColor + "; color: " +
                             style->listTextColor + "; background: " + style->selectedBackgroundColor + ";";
        input->setStyleSheet(" QLineEdit { " + look + " } QLineEdit::hover { " + look + " } ");
        input->clear();
        input->clearFocus();
    }
    // Does nothing while there is no panel; showSearchResult() styles it when it opens.
    stylePanel();
}

void SeachPanelService::stylePanel()
{
    PageStyle* style = handler->getCurrentPageStyle();
    // build() creates all the widgets used below together with the panel, so this one check covers
    // them.
    if (!panelDialog || !style) return;
    const PageStyle& s = *style;
    QString sheet = " QListWidget { background: " + s.panelBackgroundColor +
                    "; border-radius: 5px;  border-bottom-left-radius:5px; border-bottom-right-radius:5px; }";
    if (SystemService::getOSName() == SystemService::Windows) {
        sheet += " QListWidget QScrollBar:vertical { background: " + s.frameColor +
                 "; width: 2; } QListWidget QScrollBar::handle:vertical {  background:red;  } QListWidget "
                 "QScrollBar:horizontal { background: " +
                 s.frameColor +
                 "; height: 2; border-radius:5px; } QListWidget QScrollBar::handle:horizontal {  background:red; "
                 "border-radius:5px; }";
    }
    StyleSheet::apply(rowView, sheet);
    // The rows are painted by the delegate, which the style sheet does not reach, so it gets its
    // colours separately.
    delegate->setColors(QColor(s.panelBackgroundColor), QColor(s.selectedBackgroundColor), QColor(s.borderColor),
                        QColor(s.controlTextColor));
    const QString text = "color: " + s.listTextColor + ";";
    header->setStyleSheet(" QWidget { background: " + s.panelBackgroundColor + "; border:none; } QLabel { " + text +
                          " }");
    historyTitle->setStyleSheet("QLabel { " + text + " background:transparent; }");
    for (Button* button : history) {
        button->setStyleSheet(" QPushButton { background: " + s.selectedBackgroundColor +
                              "; border-radius:3px; border:none; } QLabel { background:transparent; " + text + " }");
    }
    status->setStyleSheet("QLabel { " + text + " }");
    // The row around the status label has no member of its own and is reached as the label's
    // parent.
    status->parentWidget()->setStyleSheet(" QWidget { background: " + s.panelBackgroundColor + "; border:none; }");
    stop->setStyleSheet(" QPushButton { background: " + s.selectedBackgroundColor + "; " + text +
                        " border-radius:3px; border:none; }");
    busy->setStyleSheet(" QProgressBar { background: " + s.panelBackgroundColor +
                        "; border:none; } QProgressBar::chunk { background: " + s.linkColor + "; }");
}
