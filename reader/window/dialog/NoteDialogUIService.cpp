/*
 * Opens a small editor at a mark, fills it with the mark's note or translation, and writes changed
 * text back on closing. showNoteDialog makes the mark current, works out the position under the
 * reader service's mutex and starts the growth; hideNoteDialog moves the frame away and calls
 * saveNote. A translation is asked of the cache first and of TranslateService when the cache has
 * none. Both answers carry the ticket of the request, so one that arrives after the mark has
 * changed is dropped.
 */
#include "reader/window/dialog/NoteDialogUIService.h"

#include "reader/window/dialog/CurrentStress.h"
#include "reader/window/dialog/ReaderWidget.h"
#include "reader/window/marks/StressUIService.h"
#include "reader/window/translate/TranslateService.h"

#include "app/foundation/record/User.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/window/WindowService.h"
#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/api/AbstractReadService.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/open/ReaderService.h"
#include "reader/engine/stress/TextSelection.h"
#include "reader/engine/stress/TextStress.h"

#include <QDebug>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QTextEdit>

namespace {

// The negative x matters: isShowNoteDialog takes a frame at x >= 0 as open.
const QRect kClosed(-10000, -10000, 0, 0);

QRect rectOf(const ElementArea* area)
{
    // QRect counts both corners as inside, so xStart 10 and xEnd 20 give a width of 11. A missing
    // area gives a null rectangle, which place() recognises.
    return area ? QRect(QPoint(area->xStart, area->yStart), QPoint(area->xEnd, area->yEnd)) : QRect();
}

}  // namespace

NoteDialogUIService::Placement NoteDialogUIService::place(const QRect& anchor, const QRect& start, int areaHeight,
                                                          int pagesWidth)
{
    Placement placement;
    if (anchor.bottom() + Height > areaHeight) {
        // Above the mark's first line; a mark that starts on an earlier page
        // has no first line here, so its last one stands in.
        const QRect first = start.isNull() ? anchor : start;
        // With the first line's top at 500, the growth starts at y = 480 with no height and ends
        // at 250 with height 230. The lower edge thus stays at 480, 20 above the line.
        placement.from = QRect(first.left(), first.top() - 20, 0, 0);
        placement.to = QRect(first.left(), first.top() - 250, Width, Height);
    } else {
        placement.from = QRect(anchor.right(), anchor.bottom(), 0, 0);
        placement.to = QRect(anchor.right(), anchor.bottom(), Width, Height);
    }
    // For pages 1000 wide and a left edge of 800, 1080 > 1000 moves it to 710, so the dialog ends
    // at 990. Both rectangles move together, or the frame would slide sideways while growing.
    if (placement.from.left() + Width > pagesWidth) {
        placement.from.moveLeft(pagesWidth - 290);
        placement.to.moveLeft(pagesWidth - 290);
    }
    return placement;
}

NoteDialogUIService::NoteDialogUIService(ReaderWidget* window, CurrentStress* current, QString fontName)
    : window(window), current(current), fontName(std::move(fontName))
{
}

NoteDialogUIService::~NoteDialogUIService() = default;

bool NoteDialogUIService::isGuest() const
{
    const QString id = window->getUserId();
    return id.isEmpty() || id == User::NoneLoginUserId;
}

QString NoteDialogUIService::editorStyle() const
{
    PageStyle* style = window->getCurrentPageStyle();
    if (!style) return QString();
    return " QTextEdit { background:" + style->noteBackgroundColor + ";border-radius:0px; border:1px solid " +
           style->noteBorderColor + "; color: " + style->textColor + "; }";
}

void NoteDialogUIService::showNoteDialog(Stress* stress, int mode)
{
    AbstractReadService* read = window->getAbstractReadService();
    if (isGuest() || !read || !stress) {
        return;
    }
    window->addCloseType(CloseNoteDialog);
    TextStress* held = window->getTextStress(stress->getNumber());
    // Fresh unless the window holds this very record; a mark that is already current keeps its
    // owner and ticket.
    current->set(stress, !held || held->getStress() != stress);

    Placement placement;
    {
        // The areas belong to the shown page, which a page job may replace.
        QMutexLocker locker(window->getReaderService()->getMutex());
        TextSelection* selection = read->getSelection();
        ElementArea* end = mode == 1 ? selection->getEndArea(nullptr) : read->getStressEnd(stress);
        ElementArea* start = mode == 1 ? selection->getStartArea(nullptr) : read->getStressStart(stress);
        // One missing end is normal for a mark that runs over a page break, so the search is made
        // only when both are missing.
        if (!end && !start) {
            // No selection (a mark made without one): the mark's own areas.
            const QPair<ElementArea*, ElementArea*> both = read->findElementForBothEnd(stress);
            start = both.first;
            end = both.second;
        }
        if (!end) end = start;
        if (!end) {
            return;
        }
        const ReadAreaConfig area = window->getCurrentReadAreaConfig();
        // The area's width is that of one page, so two shown side by side need twice as much.
        const int pages = window->getPageNum() == PageIndexService::DoublePage ? 2 * area.width : area.width;
        // Only plain rectangles leave the locked block; no area pointer is used once the mutex is
        // released.
        placement = place(rectOf(end), rectOf(start), area.height, pages);
    }
    if (!frame) {
        build();
    }
    edit->setStyleSheet(editorStyle());
    // saveNote later compares the editor with this same text, so an untouched note is not written
    // again.
    edit->setPlainText(QString::fromStdString(stress->commentcontent));
    edit->moveCursor(QTextCursor::End);
    animate(placement);
    edit->setFocus(Qt::OtherFocusReason);
}

void NoteDialogUIService::build()
{
    QFont font(fontName);
    font.setPixelSize(18);
    frame = new Dialog(window);
    // These flags name no window type, so the frame is embedded in its parent and placed in the
    // parent's coordinates.
    frame->setWindowFlags(Qt::FramelessWindowHint);
    frame->setAttribute(Qt::WA_TranslucentBackground);
    frame->setFont(font);
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setSpacing(0);
    edit = new QTextEdit();
    edit->setAcceptRichText(false);
    // With the margins of 5 on each side this fills exactly Width by Height, 280 by 230.
    edit->setFixedSize(270, 220);
    edit->setFont(font);
    edit->setPlaceholderText(QStringLiteral("输入您的笔记"));
    edit->installEventFilter(this);
    WindowService::dropShadowWindow(edit);
    grid->addWidget(edit, 0, 0);
    // Shown once, off-screen; from here on opening and closing only change the geometry.
    frame->setGeometry(kClosed);
    frame->show();
}

void NoteDialogUIService::animate(const Placement& placement)
{
    if (animation) {
        // Stopping also disposes of the animation, which was started with DeleteWhenStopped. Left
        // running, it would go on changing the frame against the new one.
        animation->stop();
        animation = nullptr;
    }
    frame->setGeometry(placement.from);
    // Above the mark the top edge has to travel, so the whole geometry is animated; below it the
    // two tops are equal and the size is enough.
    const bool upwards = placement.from.top() != placement.to.top();
    auto* grow = new QPropertyAnimation(frame, upwards ? "geometry" : "size", this);
    grow->setDuration(200);
    if (upwards) {
        grow->setStartValue(frame->geometry());
        grow->setEndValue(placement.to);
    } else {
        grow->setStartValue(QSize(0, 0));
        grow->setEndValue(placement.to.size());
    }
    connect(grow, &QPropertyAnimation::finished, this, &NoteDialogUIService::showNoteDialogAnimationFinished);
    animation = grow;
    grow->start(QAbstractAnimation::DeleteWhenStopped);
}

void NoteDialogUIService::showNoteDialogAnimationFinished()
{
    // Deletion comes later, so the pointer is emptied by hand for isAnimating to be right at once.
    animation = nullptr;
    qDebug() << "showNoteDialogAnimationFinished OK";
}

bool NoteDialogUIService::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Taken before the window's "esc" shortcut, which closes the book.
        event->accept();
        // Accepting the ShortcutOverride only claims the key, and Qt then delivers it as a
        // KeyPress. Closing on that second event alone runs it once per press.
        if (event->type() == QEvent::KeyPress) {
            // As a tap on the page: the pop-ups close, the note is saved by the dialog's rules.
            window->runClose();
            if (isShowNoteDialog()) {
                hideNoteDialog();
            }
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The frame is never hidden, so isVisible() could not tell open from closed.
bool NoteDialogUIService::isShowNoteDialog() const { return frame && frame->x() >= 0; }

void NoteDialogUIService::hideNoteDialog()
{
    if (!frame) {
        return;
    }
    // A close that comes while the dialog still grows ends the growth: the
    // close list that asked is empty now, so nothing would ask again.
    if (animation) {
        animation->stop();
        animation = nullptr;
    }
    frame->setGeometry(kClosed);
    if (!isGuest()) {
        saveNote();
        window->setReaderFocus();
    }
}

void NoteDialogUIService::saveNote()
{
    Stress* mark = current->get();
    AbstractReadService* read = window->getAbstractReadService();
    if (!edit || !mark || !read) {
        return;
    }
    const std::string text = edit->toPlainText().toStdString();
    // Unchanged text stores nothing: a fresh mark closed with its empty note still empty stays
    // unstored, owned by CurrentStress.
    if (text == mark->commentcontent) {
        return;
    }
    TextStress* held = window->getTextStress(mark->getNumber());
    if (held && held->getStress() == mark) {
        if (text.empty() && mark->stressType == StressHighlight) {
            return;
        }
        mark->commentcontent = text;
        window->saveStress(mark);
    } else {
        mark->commentcontent = text;
        // Ownership is given up before the record is saved; otherwise the next change of mark
        // would free a record the store has. The mark stays current and its ticket unchanged, so a
        // translation under way can still arrive.
        current->stored(mark);
        window->saveStress(mark);
        read->stopSelectionThisTextPage();
        read->getSelection()->clear();
    }
    window->makeNote();
    window->repaint();
}

void NoteDialogUIService::updateTheme()
{
    // Before the first showing there is no editor, and showNoteDialog sets the style itself.
    if (edit) edit->setStyleSheet(editorStyle());
}

void NoteDialogUIService::translate(Stress* stress)
{
    StressUIService* marks = window->getStressUIService();
    // The mark must have been made current before the call, since the ticket sent below is that of
    // the current mark.
    if (!marks || stress != current->get()) {
        return;
    }
    // This runs for every request; without UniqueConnection each answer would be handled once for
    // every earlier call.
    connect(marks, &StressUIService::stressCacheLoaded, this, &NoteDialogUIService::stressCacheLoadFinish,
            Qt::UniqueConnection);
    marks->loadStressCache(QString::fromStdString(stress->content), current->ticket());
}

void NoteDialogUIService::stressCacheLoadFinish(QString translation, int ticket)
{
    Stress* mark = current->get();
    // A request made at ticket 4 is dropped once another mark has moved the ticket to 5.
    if (ticket != current->ticket() || !mark) {
        return;
    }
    if (!translation.isEmpty()) {
        // From the cache: kept in the mark, and the cache has it already.
        applyTranslation(translation, ticket);
        return;
    }
    const QString content = QString::fromStdString(mark->content);
    if (content.isEmpty()) {
        return;
    }
    auto* service = new TranslateService(content, ticket);
    connect(service, &TranslateService::finish, this, &NoteDialogUIService::updateTranslateResult);
    connect(service, &TranslateService::fail, this, &NoteDialogUIService::updateTranslateFailResult);
    service->translate(QStringLiteral("zh"));
}

bool NoteDialogUIService::applyTranslation(const QString& translation, int ticket)
{
    // The answer of a mark that is gone, or no longer shown, is dropped.
    Stress* mark = current->get();
    if (ticket != current->ticket() || !mark) {
        return false;
    }
    mark->commentcontent = translation.toStdString();
    // Mark and editor now hold the same text, so closing without an edit finds no change; a stored
    // mark is therefore saved below.
    if (edit) edit->setPlainText(translation);
    if (translation.isEmpty()) {
        return false;
    }
    TextStress* held = window->getTextStress(mark->getNumber());
    if (held && held->getStress() == mark) {
        window->saveStress(mark);
    }
    return true;
}

void NoteDialogUIService::updateTranslateResult(QString translation, int ticket)
{
    // False for a late or an empty answer, so below this point the current mark exists and only
    // real translations enter the cache.
    if (!applyTranslation(translation, ticket)) {
        return;
    }
    if (StressUIService* marks = window->getStressUIService()) {
        // Filed under the mark's content, the same text translate looks up.
        marks->saveStressCache(QString::fromStdString(current->get()->content), translation);
    }
}

void NoteDialogUIService::updateTranslateFailResult(QString message)
{
    // A failure leaves the mark and the editor as they were.
    window->showMessage(QStringLiteral("翻译失败: ") + message);
}
