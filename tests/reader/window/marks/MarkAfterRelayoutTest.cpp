// The reader's marks as the pages change under them: after each re-layout,
// and after the book is closed and opened again, a jump from the note list
// shows the page that holds the mark, and the mark is drawn over exactly its
// text, its letters in the highlighted colour, also where it runs on over a
// page's or a content file's end; listed once, and deleted it is drawn nowhere.
#include "tests/reader/window/marks/NotesFixture.h"

#include "reader/engine/api/StressType.h"
#include "reader/engine/api/TextElement.h"
#include "reader/engine/element/TextWordElement.h"
#include "reader/engine/layout/ElementArea.h"
#include "reader/engine/layout/TextLine.h"
#include "reader/engine/layout/TextPage.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "reader/window/lists/BookNoteUIService.h"
#include "reader/window/lists/NoteListModel.h"
#include "reader/window/panels/WordSettingUIService.h"
#include "tests/support/Corpus.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QRegularExpression>
#include <QTextEdit>

#include <algorithm>
#include <functional>

namespace {

QString wordText(const ElementArea* area)
{
    if (!area->element || area->element->elementType() != TextElement::Word) return QString();
    return QString::fromStdString(static_cast<const TextWordElement*>(area->element)->text);
}

// The text without spaces and without the hyphens the layout adds at line ends.
QString withoutSpaces(QString text) { return text.remove(QRegularExpression(QStringLiteral("[\\s-]"))); }

class MarkAfterRelayout : public NotesFixture {
protected:
    std::unique_ptr<OpenedWindow> openBook(const std::string& path, const std::string& bookId,
                                           OpenedWindow::Options options = {})
    {
        options.userId = uid();
        options.userToken = userToken();
        auto window = std::make_unique<OpenedWindow>(path, bookId, options);
        EXPECT_TRUE(window->waitForWholeBook());
        settle(*window);
        return window;
    }
    static std::vector<TextPage*> shownSides(OpenedWindow& window)
    {
        Page* page = window.reader->getAbstractReadService()->getPage();
        std::vector<TextPage*> sides{page->leftPage.get()};
        if (window.reader->getPageNum() == PageIndexService::DoublePage && page->rightPage) {
            sides.push_back(page->rightPage.get());
        }
        return sides;
    }
    // The text the highlight is drawn over on the shown page or spread, as
    // painted: the letters inside the rectangles the painter fills, each one
    // left in its plain colour (not the highlighted letters') in brackets.
    static QString drawnText(OpenedWindow& window, long long start)
    {
        window.reader->grab();
        QMutexLocker locker(window.reader->getReaderService()->getMutex());
        QString text;
        for (TextPage* side : shownSides(window)) {
            for (AbstractTextStressBase* item : side->stresses) {
                if (item->getStress() == nullptr || item->getStress()->getNumber() != start) continue;
                for (const AbstractTextStressBase::Rectangle& r : item->makeRectangle(&side->lines)) {
                    for (TextLine* line : side->lines) {
                        for (ElementArea* area : line->areas) {
                            if (area->xStart >= r[0] && area->xEnd - 1 <= r[2] && line->textTop == r[1]) {
                                const bool plain = !area->marked && !wordText(area).trimmed().isEmpty();
                                text += plain ? QStringLiteral("[") + wordText(area) + QStringLiteral("]")
                                              : wordText(area);
                            }
                        }
                    }
                }
            }
        }
        return text;
    }
    // The letters of the shown page or spread painted in the marked colour.
    static QString markedText(OpenedWindow& window)
    {
        window.reader->grab();
        QMutexLocker locker(window.reader->getReaderService()->getMutex());
        QString text;
        for (TextPage* side : shownSides(window)) {
            for (TextLine* line : side->lines) {
                for (ElementArea* area : line->areas) {
                    if (area->marked) text += wordText(area);
                }
            }
        }
        return text;
    }
    // Whether the shown page or spread holds the letter at that number.
    static bool holds(OpenedWindow& window, long long number)
    {
        QMutexLocker locker(window.reader->getReaderService()->getMutex());
        for (TextPage* side : shownSides(window)) {
            for (TextLine* line : side->lines) {
                for (ElementArea* area : line->areas) {
                    if (area->position.getCurrentNumber() == number) return true;
                }
            }
        }
        return false;
    }
    // Copies of the areas of the last (or first) `count` letters of the shown
    // (left) page.
    static std::vector<ElementArea> lettersAround(OpenedWindow& window, bool lastOfPage, int count)
    {
        QMutexLocker locker(window.reader->getReaderService()->getMutex());
        std::vector<ElementArea*> words;
        for (TextLine* line : window.reader->getAbstractReadService()->getPage()->leftPage->lines) {
            for (ElementArea* area : line->areas) {
                if (!wordText(area).trimmed().isEmpty()) words.push_back(area);
            }
        }
        std::vector<ElementArea> picked;
        const int size = static_cast<int>(words.size());
        count = std::min(count, size);
        for (int i = lastOfPage ? size - count : 0; i < (lastOfPage ? size : count); ++i) picked.push_back(*words[i]);
        return picked;
    }
    static void turn(OpenedWindow& window, bool forward)
    {
        SyntheticInput::press(window.reader, QPoint(forward ? window.reader->width() - 2 : 2, 300));
        SyntheticInput::release(window.reader, QPoint(forward ? window.reader->width() - 2 : 2, 300));
    }
    // The text of the mark drawn from the page the jump shows on, turning
    // on while the mark runs on.
    static QString drawnFromJump(OpenedWindow& window, long long start, long long end)
    {
        QString text = drawnText(window, start);
        for (int turns = 0; !holds(window, end) && turns < 3; ++turns) {
            turn(window, true);
            text += drawnText(window, start);
        }
        return text;
    }
};

TEST_F(MarkAfterRelayout, AJumpFromTheNoteListAfterEachRelayoutShowsTheMarkDrawnOverItsText)
{
    TempDir books;
    const std::string gbk = Corpus::book("tang300-gbk.txt");
    if (gbk.empty()) GTEST_SKIP() << "corpus missing";
    // The TXT as the import leaves it: UTF-8.
    const std::string paths[] = {Corpus::book("live-manual-en.epub"),
                                 books.write("tang300.txt", Corpus::utf8FromGbk(TempDir::read(gbk)))};
    using Step = std::function<void(OpenedWindow&)>;
    const Step larger = [](OpenedWindow& w) { w.reader->wordSettingPanel()->textSize(QStringLiteral("add")); };
    const Step smaller = [](OpenedWindow& w) { w.reader->wordSettingPanel()->textSize(QStringLiteral("dec")); };
    const Step spread = [](OpenedWindow& w) { w.reader->wordSettingPanel()->doublePage(); };
    const Step single = [](OpenedWindow& w) { w.reader->wordSettingPanel()->singlePage(); };
    const Step resize = [](OpenedWindow& w) { w.dialog->resize(w.dialog->size() - QSize(260, 90)); };
    const Step spacing = [](OpenedWindow& w) { w.reader->wordSettingPanel()->setLineSpace(QStringLiteral("less")); };
    const Step theme = [](OpenedWindow& w) {
        WordSettingUIService* panel = w.reader->wordSettingPanel();
        panel->setTheme(panel->themeNames().last());
    };
    // Each step lays the book out again but the theme, which is painted anew;
    // no step: the window closed and opened again.
    struct Named {
        const char* name;
        Step step;
        bool laysOut = true;
    } steps[] = {{"larger text", larger},
                 {"smaller text", smaller},
                 {"smaller text", smaller},
                 {"spread", spread},
                 {"smaller window", resize},
                 {"single page", single},
                 {"less line spacing", spacing},
                 {"another theme", theme, false},
                 {"closed and opened again", nullptr}};
    enum Span { InsidePage, OverPageEnd, ToNextPagesFirstLetter, OverFileEnd };
    struct Kind {
        const char* name;
        Span span;
        const char* action;
    } kinds[] = {{"highlight inside a page", InsidePage, "stress"},
                 {"note inside a page", InsidePage, "note"},
                 {"highlight over a page's end", OverPageEnd, "stress"},
                 {"note over a page's end", OverPageEnd, "note"},
                 {"highlight to the next page's first letter", ToNextPagesFirstLetter, "stress"},
                 // As another device may send it: the selection stays on its page.
                 {"highlight over a content file's end", OverFileEnd, "stress"}};
    int serial = 300;
    for (const std::string& path : paths) {
    for (const Kind& kind : kinds) {
        // A TXT book is one content file.
        if (kind.span == OverFileEnd && path.size() > 4 && path.substr(path.size() - 4) == ".txt") continue;
        SCOPED_TRACE(path + ": " + kind.name);
        const std::string bookId = std::to_string(serial++);
        OpenedWindow::Options options;
        options.size = QSize(1300, 900);
        auto window = openBook(path, bookId, options);
        for (int i = 0; i < 6; ++i) turn(*window, true);
        std::vector<ElementArea> letters;
        if (kind.span == OverFileEnd) {
            // To the last page of a content file.
            for (int turns = 0; turns < 200; ++turns) {
                const int block = lettersAround(*window, true, 1).front().position.getBlockIndex();
                turn(*window, true);
                const std::vector<ElementArea> next = lettersAround(*window, false, 1);
                if (!next.empty() && next.front().position.getBlockIndex() != block) {
                    turn(*window, false);
                    break;
                }
            }
        }
        if (kind.span != InsidePage) {
            letters = lettersAround(*window, true, 12);
            turn(*window, true);
            for (const ElementArea& area : lettersAround(*window, false, kind.span == ToNextPagesFirstLetter ? 1 : 12)) {
                letters.push_back(area);
            }
            turn(*window, false);
        } else {
            letters = lettersAround(*window, false, 40);
            letters.erase(letters.begin(), letters.begin() + 16);
        }
        if (kind.span == OverFileEnd) {
            ASSERT_NE(letters.front().position.getBlockIndex(), letters.back().position.getBlockIndex());
        }
        QString content;
        for (const ElementArea& area : letters) content += wordText(&area);
        Position from = letters.front().position;
        Position to = letters.back().position;
        const long long start = from.getCurrentNumber();
        const long long end = to.getCurrentNumber();
        StressService* store = window->reader->getAbstractReadService()->getStressService();
        window->reader->showSelectMenu(store->makeStress(content, &from, &to, std::string()).release(), false,
                                       QPoint(100, 100));
        click(*window, QString::fromLatin1(kind.action));
        if (std::string(kind.action) == "note") {
            window->reader->getNoteDialog()->editor()->setPlainText(QStringLiteral("by the mill"));
        }
        window->reader->runClose();
        ASSERT_NE(nullptr, window->reader->getTextStress(start));
        EXPECT_EQ(withoutSpaces(content), withoutSpaces(drawnFromJump(*window, start, end))) << "as made";

        for (const Named& step : steps) {
            SCOPED_TRACE(step.name);
            if (step.step) {
                const int ready = window->pagesReady;
                step.step(*window);
                // A theme is painted anew, not laid out again.
                ASSERT_TRUE(step.laysOut ? window->waitForRelayout(ready) : window->waitForWholeBook());
            } else {
                close(window);
                window = openBook(path, bookId, options);
            }
            window->reader->toFirstPage();
            const NoteListModel& rows = window->reader->notePanel()->rows();
            ASSERT_EQ(1, rows.rowCount()) << "listed once";
            ASSERT_EQ(start, rows.index(0).data(NoteListModel::NumberRole).toLongLong());
            window->reader->entryPageByNumber(start);
            ASSERT_TRUE(waitFor([&] { return !window->reader->jumpPending(); }));
            EXPECT_TRUE(holds(*window, start)) << "the jump shows the mark's start";
            EXPECT_EQ(withoutSpaces(content), withoutSpaces(drawnFromJump(*window, start, end)));
        }
        // Deleted from the list's menu, on the page where it starts.
        window->reader->entryPageByNumber(start);
        window->reader->notePanel()->deleteBookNote(start);
        settle(*window);
        EXPECT_EQ(QString(), drawnText(*window, start)) << "drawn on no page";
        EXPECT_EQ(QString(), markedText(*window)) << "its letters in their own colour again";
        turn(*window, true);
        EXPECT_EQ(QString(), drawnText(*window, start)) << "drawn on no page";
        EXPECT_EQ(0, window->reader->notePanel()->rows().rowCount());
        EXPECT_EQ(nullptr, window->reader->getTextStress(start));
        close(window);
        QList<Stress*> live;
        const std::string user8 = uid().toStdString();
        StressQueryParameter parameter(&user8, &bookId);
        StressDBService().loadStresses(&parameter, &live);
        EXPECT_TRUE(live.isEmpty()) << "no row of it left live";
        qDeleteAll(live);
    }
    }
}

}  // namespace
