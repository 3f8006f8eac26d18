/*
 * Runs the pop-up menu for a text selection or an existing mark. Showing it makes the mark
 * current, in an object shared with the rest of the window, and then builds the frame or reuses
 * it; the click handlers work on that current mark. A mark the window already holds is saved at
 * each change, while a fresh one waits until the menu closes and is then stored or dropped. The
 * hold flag steers that last step: while it is set, closing does not store the mark. Handlers
 * therefore have to set or clear it before they call runClose.
 */
#include "reader/window/dialog/SelectMenuUIService.h"

#include "reader/window/dialog/CurrentStress.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "reader/window/dialog/ReaderWidget.h"

#include "app/foundation/record/User.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/window/WindowService.h"
#include "app/foundation/http/ReaderNetworkSettings.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "hub/Presenter.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/config/ConfigCoreService.h"
#include "reader/engine/stress/TextSelection.h"
#include "reader/engine/stress/TextStress.h"

#include <QDebug>
#include <QDesktopServices>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Runs parallel to ActionKeys: build takes the text and the key at the same index. A new action
// needs an entry at the same position in both. The last text is replaced when the saved mode is
// Right.
const char* const kTexts[] = {"打开", "高亮", "直线", "浪线", "笔记", "翻译", "搜索", "百度", "删除", "跟随"};
// These two words are what the configuration stores, so changing one would make build misread a
// saved choice.
const QString kRight = QStringLiteral("Right");
const QString kFollow = QStringLiteral("Follow");

// Which action shows as chosen for a mark of a type; none for the rest.
QString actionOfType(int type)
{
    // The underline and wave types that carry a note fall to the default, so they have no action
    // of their own.
    switch (type) {
    case StressHighlight: return QStringLiteral("stress");
    case StressUnderline: return QStringLiteral("line");
    case StressWaveLine: return QStringLiteral("wave");
    case StressHighlightNote: return QStringLiteral("note");
    case StressTranslation: return QStringLiteral("translate");
    default: return QString();
    }
}

}  // namespace

// A key serves as the button's object name, as its place in the buttons map and as the word that
// textHandler compares. Its spelling therefore has to stay the same in all these places, odd or
// not.
const QStringList SelectMenuUIService::ActionKeys = {
    QStringLiteral("open"), QStringLiteral("stress"),    QStringLiteral("line"),        QStringLiteral("wave"),
    QStringLiteral("note"), QStringLiteral("translate"), QStringLiteral("seachInBook"), QStringLiteral("baidu"),
    QStringLiteral("cancel"), QStringLiteral("selectdMenuSwitch")};

// Creates no widgets; the first showSelectMenu does that, when a theme and a position are at hand.
SelectMenuUIService::SelectMenuUIService(ReaderWidget* window, CurrentStress* current,
                                         NoteDialogUIService* noteDialog, QString fontName)
    : window(window), current(current), noteDialog(noteDialog), fontName(std::move(fontName))
{
}

SelectMenuUIService::~SelectMenuUIService() = default;

// Finds the menu's top left corner in window coordinates. Take the point (700, 560), a window of
// 800 by 600, one page 800 wide and font size 18. 700 + 390 passes 800, so x becomes 410; 560 + 82
// passes 600, so y becomes 560 - 82 - 18 = 460.
QPoint SelectMenuUIService::place(QPoint point, QSize window, const ReadAreaConfig& area, bool doublePage)
{
    int x = point.x() + 390 > window.width() ? window.width() - 390 : point.x();
    // Below the point by half a line space if 82 pixels fit there. Otherwise the menu goes above,
    // and the font size is taken off as well so that it clears the line of text.
    const int y = point.y() + 82 > window.height() ? point.y() - 82 - area.fontSize : point.y() + area.lineSpace / 2;
    const int pages = doublePage ? 2 * area.width : area.width;
    // The same as x > pages - 390: the menu must also end within the text area, which can be
    // narrower than the window. With two pages of 350, x = 410 is moved to 310.
    if (x + 380 > pages - 10) {
        x = pages - 390;
    }
    return QPoint(x, y);
}

// Two values mean a guest: an empty id and the id reserved for no login.
bool SelectMenuUIService::isGuest() const
{
    const QString id = window->getUserId();
    return id.isEmpty() || id == User::NoneLoginUserId;
}

// Compares the object and not just the number. A mark that merely shares its number with a stored
// one does not count as held.
bool SelectMenuUIService::isHeld(Stress* mark) const
{
    TextStress* held = window->getTextStress(mark->getNumber());
    return held != nullptr && held->getStress() == mark;
}

// Called at each show, so a theme change reaches the menu the next time it opens. It only prepares
// the two strings; markActions and the handlers put them on the buttons. The chosen style differs
// in leaving border:none out of its base rule.
void SelectMenuUIService::styleButtons()
{
    PageStyle* style = window->getCurrentPageStyle();
    const QString hover = style ? style->buttonHoverTextColor : QStringLiteral("#000000");
    const QString text = style ? style->buttonTextColor : QStringLiteral("#111111");
    normalButtonStyle = "QPushButton:hover {  border:none; color: " + hover + "; }QPushButton { border:none; color: " +
                        text + "; }QPushButton:focus { color: " + hover + "; }";
    chosenButtonStyle = "QPushButton:hover { border:none; color: " + hover + "; }QPushButton {   color: " + text +
                        "; }QPushButton:focus { color: " + hover + "; }";
}

// Shows the menu for a mark at a point, building it on first use. Without a read service or a mark
// it shows nothing.
void SelectMenuUIService::showSelectMenu(Stress* stress, bool showOpen, QPoint point)
{
    // A note or a translation leaves the flag set; carried over, it would keep this mark from
    // being stored on close.
    hold = false;
    AbstractReadService* read = window->getAbstractReadService();
    if (!read || !stress) {
        return;
    }
    // The second argument tells whether the mark is fresh, meaning that the window does not hold
    // it yet.
    current->set(stress, !isHeld(stress));
    PageStyle* style = window->getCurrentPageStyle();
    const QString sheet = QStringLiteral(" QWidget { background: %1; border: 0px solid %2; border-radius:3px; } ")
                              .arg(style ? style->menuBackgroundColor : QString(), style ? style->noteBorderColor : QString());
    const ReadAreaConfig area = window->getCurrentReadAreaConfig();
    const QPoint at = place(point, window->size(), area, window->getPageNum() == PageIndexService::DoublePage);
    styleButtons();
    if (!frame) {
        build(at, showOpen);
    } else {
        openButton->setVisible(showOpen);
        // Closing used up the earlier registration, so a hidden menu registers again. A visible
        // one is still registered and just moves.
        if (frame->isHidden()) {
            window->addCloseType(CloseSelectMenu);
            frame->setGeometry(at.x(), at.y(), frame->width(), frame->height());
            WindowService::dropShadowWindow(5, QColor(QStringLiteral("#B1B1B1")), content);
            frame->show();
        } else {
            frame->move(at);
        }
    }
    // Must come after build, which creates content on the first call.
    content->setStyleSheet(sheet);
    markActions(stress->stressType);
    markSwatches(QString::fromStdString(stress->background));
}

// Creates the widgets once; showSelectMenu reuses them afterwards. The rows are filled first and
// the frame last, so nothing appears before it is complete.
void SelectMenuUIService::build(QPoint at, bool showOpen)
{
    window->addCloseType(CloseSelectMenu);
    QFont font(fontName);
    font.setPixelSize(14);
    font.setWeight(75);

    auto* actions = new QHBoxLayout();
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(0);
    // The saved mode is read here for the first label only; from then on switchAction changes the
    // text and the setting together.
    const bool right = window->getConfigCoreService()->getSelectedMenuEntry() == kRight;
    for (int i = 0; i < ActionKeys.size(); ++i) {
        const QString& key = ActionKeys[i];
        const QString text = key == QLatin1String("selectdMenuSwitch") && right ? QStringLiteral("右键")
                                                                                   : QString::fromUtf8(kTexts[i]);
        Button* button = Button::makeSingleToolButton(text, QString(), QSize(40, 30), font);
        // Styled from the start: a mark whose type chooses no action changes no button.
        button->setStyleSheet(normalButtonStyle);
        button->setObjectName(key);
        buttons.insert(key, button);
        actions->addWidget(button);
        connect(button, &QPushButton::clicked, this, &SelectMenuUIService::textHandler);
    }
    openButton = buttons.value(QStringLiteral("open"));
    actions->addStretch();

    auto* colours = new QHBoxLayout();
    colours->setContentsMargins(0, 0, 0, 0);
    colours->setSpacing(0);
    PageStyle* style = window->getCurrentPageStyle();
    // Without a style the count is zero and the colour row stays empty.
    const int count = style ? static_cast<int>(style->highlightColors.size()) : 0;
    for (int i = 0; i < count; ++i) {
        auto* button = new Button();
        button->setStyleSheet(QStringLiteral(" QPushButton { border:none; } "));
        button->setFixedSize(36, 25);
        // The name is the colour's index. selectColorHandler writes it into the mark as its
        // background, and the swatch below has the same name so that markSwatches can find the
        // match.
        button->setObjectName(QString::number(i));
        auto* inner = new QVBoxLayout(button);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->setSpacing(0);
        auto* swatch = new QWidget();
        swatch->setFixedSize(20, 20);
        swatch->setObjectName(QString::number(i));
        inner->addWidget(swatch, 0, Qt::AlignHCenter);
        swatchList.push_back(swatch);
        colours->addWidget(button);
        connect(button, &QPushButton::clicked, this, &SelectMenuUIService::selectColorHandler);
    }
    colours->addStretch();

    // The buttons have had no parent so far; setLayout makes them children of the row.
    auto* colourRow = new QWidget();
    colourRow->setFixedSize(364, 25);
    colourRow->setStyleSheet(QStringLiteral("QWidget { border:none;margin-left:1px; } "));
    colourRow->setLayout(colours);
    auto* actionRow = new QWidget();
    // The row's 364 pixels, 3 on each side from the column and 5 on each side from the grid add up
    // to 380, the width that place reckons with.
    actionRow->setFixedSize(364, 30);
    actionRow->setStyleSheet(QStringLiteral("QWidget { border:none; margin-left:1px; } "));
    actionRow->setLayout(actions);

    auto* column = new QVBoxLayout();
    column->setContentsMargins(3, 0, 3, 0);
    column->setSpacing(0);
    column->addWidget(actionRow);
    column->addWidget(colourRow);
    // Only now does the button have a parent. Showing it before setLayout would have opened it as
    // a window of its own.
    openButton->setVisible(showOpen);

    frame = new Dialog(window);
    // setWindowFlags replaces all flags, the dialog type included. The frame thus becomes a child
    // widget of the window, and its geometry is in the window coordinates that place returns.
    frame->setWindowFlags(Qt::FramelessWindowHint);
    frame->setAttribute(Qt::WA_TranslucentBackground);
    auto* grid = new QGridLayout(frame);
    // The margin of 5 leaves room around content for the shadow, which would otherwise be cut off
    // at the frame's edge.
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(0);
    content = new QWidget();
    content->setLayout(column);
    grid->addWidget(content, 0, 0);
    WindowService::dropShadowWindow(5, QColor(QStringLiteral("#B1B1B1")), content);
    frame->setGeometry(at.x(), at.y(), Width, Height);
    frame->show();
}

void SelectMenuUIService::markActions(int stressType)
{
    const QString chosen = actionOfType(stressType);
    // StressNone passes although it has no action: its empty key equals no button's key, so the
    // loop sets all of them back to normal.
    if (stressType != StressNone && chosen.isEmpty()) {
        return;
    }
    for (auto it = buttons.cbegin(); it != buttons.cend(); ++it) {
        it.value()->setStyleSheet(it.key() == chosen ? chosenButtonStyle : normalButtonStyle);
    }
}

// Draws a ring around the swatch whose name equals the mark's background: with "2", the third
// swatch gets the 1.5px border. Names are compared as text, so a background that is not an index
// rings none.
void SelectMenuUIService::markSwatches(const QString& background)
{
    PageStyle* style = window->getCurrentPageStyle();
    if (!style) {
        return;
    }
    // A mark's background is the index of its colour in the theme's list.
    for (QWidget* swatch : swatchList) {
        const int index = swatch->objectName().toInt();
        // The swatches date from the theme in use when the menu was built, and the current theme
        // may list fewer colours.
        if (index >= static_cast<int>(style->highlightColors.size())) {
            continue;
        }
        const QString colour = style->highlightColors[index];
        swatch->setStyleSheet(swatch->objectName() == background
                                  ? "QWidget { margin:0px; border:1.5px solid " + style->extraColor10 +
                                        "; border-radius:10px; background-color:" + colour + "; }"
                                  : "QWidget { margin:0px; border:0px solid; border-radius:10px; background-color:" +
                                        colour + "; }");
    }
}

// Closes the menu and decides what becomes of the current mark. An untyped mark, or a guest's,
// ends with the selection cleared; a held one was saved when it changed; a fresh typed one is
// stored here unless hold is set.
void SelectMenuUIService::hideSelectMenu()
{
    // Comes before the first return, so the reader gets the focus back even if the menu was never
    // built.
    window->setReaderFocus();
    if (!frame) {
        return;
    }
    frame->close();
    AbstractReadService* read = window->getAbstractReadService();
    Stress* mark = current->get();
    if (!read || !mark) {
        return;
    }
    if (mark->stressType == StressNone || isGuest()) {
        clearSelection();
        // A fresh selection that got no type is no mark: it goes.
        if (mark->stressType == StressNone && current->isFresh()) {
            current->clear();
        }
        return;
    }
    // With hold set, the caller is dropping the mark or passing it to the note dialog, so storing
    // it here would be wrong or too early.
    if (hold || isHeld(mark)) {
        return;
    }
    current->stored(mark);
    window->saveStress(mark);
    window->makeNote();
    read->stopSelectionThisTextPage();
    window->repaint();
}

bool SelectMenuUIService::isShowSelectMenu() const { return frame && !frame->isHidden(); }

// Closes without storing: the flag covers just the runClose call and is cleared again, so that a
// later close can store a mark.
void SelectMenuUIService::closeSelectMenu()
{
    if (!window->getAbstractReadService()) {
        return;
    }
    hold = true;
    window->runClose();
    hold = false;
}

// Expects a read service and does not test for it; its callers have done so before.
void SelectMenuUIService::clearSelection()
{
    AbstractReadService* read = window->getAbstractReadService();
    read->stopSelectionThisTextPage();
    read->getSelection()->clear();
    window->repaint();
}

// Sends a click to its action by the button's object name. The order of the tests matters: open,
// the mode switch and cancel come before the guest test and work without a login, while the
// actions after it need one.
void SelectMenuUIService::textHandler()
{
    auto* button = qobject_cast<Button*>(sender());
    Stress* mark = current->get();
    if (!button || !mark || !window->getAbstractReadService()) {
        return;
    }
    const QString key = button->objectName();
    if (key == QLatin1String("open")) {
        openAction(mark);
    } else if (key == QLatin1String("selectdMenuSwitch")) {
        switchAction(button);
    } else if (key == QLatin1String("cancel")) {
        cancelAction(mark);
    } else if (isGuest()) {
        closeSelectMenu();
        showUnLongMessage(QStringLiteral("注册/登录后才能操作\n退出阅读书架在右上角注册/登录"));
    } else if (key == QLatin1String("translate")) {
        translateAction(mark);
    } else if (key == QLatin1String("seachInBook")) {
        // The text is copied before runClose, because closing can clear a fresh untyped mark and
        // the pointer must not be used after that.
        const QString text = QString::fromStdString(mark->content);
        window->runClose();
        emit searchInBook(text);
    } else if (key == QLatin1String("baidu")) {
        const QUrl url = ReaderNetworkSettings::webSearch(QString::fromStdString(mark->content));
        window->runClose();
        if (url.isValid()) {
            QDesktopServices::openUrl(url);
        }
    } else if (key == QLatin1String("stress")) {
        typeAction(mark, StressHighlight);
    } else if (key == QLatin1String("line")) {
        typeAction(mark, StressUnderline);
    } else if (key == QLatin1String("wave")) {
        typeAction(mark, StressWaveLine);
    } else if (key == QLatin1String("note")) {
        noteAction(mark);
    }
}

void SelectMenuUIService::openAction(Stress* mark)
{
    // Only web pages: the book's text may name any other scheme.
    QString text = QString::fromStdString(mark->content).trimmed();
    if (text.startsWith(QLatin1String("www."))) {
        text = QStringLiteral("https://") + text;
    }
    const QUrl url(text, QUrl::TolerantMode);
    // The host test also refuses text that has just a web scheme and nothing to go to.
    if (url.isValid() && !url.host().isEmpty() &&
        (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))) {
        QDesktopServices::openUrl(url);
    }
}

// The button's text serves as the state: the word for right click means that mode is on, so the
// click goes to follow mode. Text, saved setting and tooltip change together and describe the new
// mode.
void SelectMenuUIService::switchAction(Button* button)
{
    button->setEnabled(false);
    ConfigCoreService* config = window->getConfigCoreService();
    if (button->text() == QStringLiteral("右键")) {
        button->setText(QStringLiteral("跟随"));
        config->setSelectedMenuEntry(kFollow);
        button->setToolTip(QStringLiteral("选择文字后，自动弹出操作菜单"));
    } else {
        button->setText(QStringLiteral("右键"));
        config->setSelectedMenuEntry(kRight);
        button->setToolTip(QStringLiteral("选择文字后，在文字区点右弹出操作菜单"));
    }
    button->setEnabled(true);
}

// Removes the selection in any case and deletes the mark only if the window holds it. A guest's or
// untyped mark has nothing stored to delete.
void SelectMenuUIService::cancelAction(Stress* mark)
{
    clearSelection();
    if (isGuest() || mark->stressType == StressNone) {
        closeSelectMenu();
        return;
    }
    // Read before the deletion, after which the mark may no longer be there to ask.
    const long long number = mark->getNumber();
    if (isHeld(mark)) {
        // The answer of a translation still on its way must not revive it.
        current->clear();
        window->deleteStress(number);
        window->makeNote();
        window->repaint();
    } else {
        qDebug() << "delete Stress number = " << number;
    }
    // Must be the close that sets hold: a typed mark that is not held is still current and would
    // otherwise be stored at the moment it is cancelled.
    closeSelectMenu();
}

// Gives the mark a line or highlight type and leaves the menu open, so that a colour can still be
// picked.
void SelectMenuUIService::typeAction(Stress* mark, int type)
{
    for (const char* key : {"stress", "line", "wave", "note"}) {
        Button* button = buttons.value(QLatin1String(key));
        button->setStyleSheet(button->objectName() == actionOfType(type) ? chosenButtonStyle : normalButtonStyle);
    }
    mark->stressType = type;
    // Clear, so that a fresh mark is stored when the menu closes.
    hold = false;
    Stress* selection = window->getAbstractReadService()->getSelection()->getStress();
    // The selection's own record follows the mark, so the repaint below shows the selected text
    // with the new type and colour.
    selection->background = mark->background;
    selection->stressType = type;
    if (isHeld(mark)) {
        window->saveStress(mark);
    }
    window->repaint();
}

// Turns the mark into one with a note and opens the note dialog for it.
void SelectMenuUIService::noteAction(Stress* mark)
{
    for (const char* key : {"stress", "line", "wave", "note"}) {
        Button* button = buttons.value(QLatin1String(key));
        button->setStyleSheet(button->objectName() == QLatin1String("note") ? chosenButtonStyle : normalButtonStyle);
    }
    Stress* selection = window->getAbstractReadService()->getSelection()->getStress();
    // A mark of its own keeps its line: underline becomes underline with note. If the mark is the
    // selection's record itself, the third branch applies and an underline becomes a highlight
    // with note. Types that already combine a line and a note stay as they are.
    if (mark != selection && mark->stressType == StressUnderline) {
        mark->stressType = StressUnderlineNote;
    } else if (mark != selection && mark->stressType == StressWaveLine) {
        mark->stressType = StressWaveLineNote;
    } else if (mark->stressType != StressUnderlineNote && mark->stressType != StressWaveLineNote) {
        mark->stressType = StressHighlightNote;
    }
    selection->stressType = mark->stressType;
    selection->color = mark->color;
    const bool held = isHeld(mark);
    if (held) {
        window->saveStress(mark);
    }
    // Set before the close, which would otherwise store a fresh mark before its note is written.
    hold = true;
    window->runClose();
    window->repaint();
    window->showNoteDialog(mark, held ? 2 : 1);
}

void SelectMenuUIService::translateAction(Stress* mark)
{
    // The translation uses the same field as a note's text, so text of another kind is emptied
    // first. A mark that is already a translation keeps its text, and the test at the end then
    // asks for no new one.
    if (!mark->commentcontent.empty() && mark->stressType != StressTranslation) {
        mark->commentcontent.clear();
    }
    mark->stressType = StressTranslation;
    if (isHeld(mark)) {
        window->saveStress(mark);
    }
    // The menu goes with the hold flag clear: a fresh mark is stored now.
    window->runClose();
    // The store may have kept its own record of the start, or refused the
    // mark where a bookmark starts: what is current goes on, if anything.
    mark = current->get();
    if (!mark) {
        return;
    }
    hold = true;
    // Held is asked anew after the close: a fresh mark that was stored just now counts as held and
    // opens with 2, not 1.
    window->showNoteDialog(mark, isHeld(mark) ? 2 : 1);
    if (mark->commentcontent.empty()) {
        noteDialog->translate(mark);
    }
}

// Puts the clicked colour on the mark and on the selection, and moves the ring to its swatch.
void SelectMenuUIService::selectColorHandler()
{
    auto* button = qobject_cast<Button*>(sender());
    Stress* mark = current->get();
    AbstractReadService* read = window->getAbstractReadService();
    if (!button || !mark || !read) {
        return;
    }
    const std::string index = button->objectName().toStdString();
    mark->background = index;
    // A colour alone makes the mark a highlight. Left untyped, it would be dropped when the menu
    // closes.
    if (mark->stressType == StressNone) {
        mark->stressType = StressHighlight;
        markActions(StressHighlight);
    }
    read->getSelection()->getStress()->background = index;
    if (isHeld(mark)) {
        window->saveStress(mark);
    }
    window->repaint();
    markSwatches(button->objectName());
}

void SelectMenuUIService::showUnLongMessage(const QString& message)
{
    // Without a current presenter the message is silently left out.
    if (Presenter* presenter = Presenter::current()) {
        presenter->information(nullptr, QStringLiteral("消息"), message);
    }
}
