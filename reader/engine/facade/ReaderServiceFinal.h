#pragma once

#include "reader/engine/facade/AbstractReadPaintService.h"

#include <QPoint>

#include <functional>
#include <string>
#include <vector>

// The reading facade with the handlers of mouse, wheel and keys that the
// reading window forwards from its reading area on the UI thread. Each
// handler holds the reading service's mutex while it reads or rebuilds the
// shown page and works out what the window is to show; it makes the window's
// callbacks (menus, messages, the note dialog, closing pop-ups, the cursor,
// repaints) in that order once it has let go.
class ReaderServiceFinal : public AbstractReadPaintService {
public:
    // What a selection drag has done to the page.
    enum SelectionPage {
        SameAsStart = 0,    // the selection is on the page where it began
        TurnedBack = 1,     // turned to the previous page; the pointer moves the start
        BackThenOn = 2,     // after 1, turned forward again
        TurnedOn = 3,       // turned to the next page; the pointer moves the end
        OnThenBack = 4      // after 3, turned back again
    };

    ReaderServiceFinal(Book* book, SDKParaInfo* user, ReadAreaInterface* readArea, ConfigCoreService* config,
                       PageIndexService* pageIndex, QThreadPool* pool, bool debug);

    void setPress(bool pressed) override { press = pressed; }
    void onKeyPress(QKeyEvent* event) override;
    void onkeyRelease(QKeyEvent* event) override;
    void onFingerPress(QPoint point, QString selectionColor) override;
    void onFingerRelease(QPoint point) override;
    void onFingerMove(QPoint point) override;
    void onFingerReleaseAfterLongPress(QPoint) override {}
    void onFingerMoveAfterLongPress(QPoint) override {}
    void onFingerSingleTap(QPoint point) override;
    bool onDoubleClick(QPoint point) override;
    void onRightClick(QPoint point) override;
    void onWheetUp() override;
    void onWheetDown() override;
    Position* getHyperlinkSource() override { return &hyperlinkSource; }

    // The characters that end a sentence for a double click.
    static bool isSelectionFinal(const std::string& text);
    // The schemes a link from a book may open outside the reader.
    static bool isAllowedExternalLink(const QString& address);

private:
    class InputScope;

    bool handleTextHyperlink(ElementArea* area);
    bool handleHyperlinkBack(QPoint point);
    bool showSelectMenu(ElementArea* area, QPoint point);
    // True, and the reader told why, when a mark of the reader's holds the
    // start a new mark would take.
    bool refuseHeldStart(StressService* store, qint64 start);
    void copyStress(ElementArea* area);
    void copySelectedText(const QString& text);
    int getCountOfSelectedWords();
    void setSelectionPosition(ElementArea* area, SelectionPage state);
    bool isPageEndParagraphBreak(ElementArea* area);
    bool isPageBeginParagraphBreak(ElementArea* area);
    bool isParagraphBreak(ElementArea* area, ElementArea* pageEnd);
    ElementArea* getSentenceStart(ElementArea* area);
    ElementArea* getSentenceEnd(ElementArea* area);
    // The sentence goes on past the page's first (step -1) or last (step 1)
    // area: the farthest text element of the paragraph before a sentence end,
    // as a copy of the area in slot; the area itself when there is none.
    ElementArea* continueInParagraph(ElementArea* reached, int step, ElementArea* slot);
    bool isMenuOnFollow();
    void requestRepaint() { repaintWanted = true; }
    void requestRemake() { remakeWanted = true; }
    // A callback to the window, made once the handler has let go of the mutex.
    using WindowCall = std::function<void(ReadAreaInterface*)>;
    void later(WindowCall call) { pendingWindowCalls.push_back(std::move(call)); }
    void setCursorLater(Qt::CursorShape shape);
    void closePopupsLater();
    void hideNoteDialogLater();

    bool ctrlHeld = false;
    bool press = false;
    QPoint pressPoint;
    SelectionPage selectionPage = SameAsStart;
    Position hyperlinkSource{-1, -1, -1};
    // Ends of a double-clicked sentence that lie beyond the shown page.
    ElementArea sentenceStart;
    ElementArea sentenceEnd;
    // The image area an image menu was shown for: a copy, since the page it
    // came from may be prepared anew while the menu is open.
    ElementArea menuImage;
    std::vector<WindowCall> pendingWindowCalls;
    bool repaintWanted = false;
    bool remakeWanted = false;
};
