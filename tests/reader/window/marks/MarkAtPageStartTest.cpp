// A mark of the reader's that starts the page's first line, where the page's
// own marks meet it: the bookmark of the top margin and the place a re-layout
// keeps. Checked in memory, in the local table and, through the closing push
// and a fetch on a second device, at the note server.
#include "tests/reader/window/marks/NotesFixture.h"

#include "reader/engine/api/StressType.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "reader/window/lists/BookMarkUIService.h"
#include "reader/window/panels/WordSettingUIService.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QLabel>
#include <QTextEdit>

#include <functional>

namespace {

class MarkAtPageStart : public NotesFixture {
protected:
    std::unique_ptr<OpenedWindow> openBook(const std::string& bookId)
    {
        OpenedWindow::Options options;
        options.userId = uid();
        options.userToken = userToken();
        auto window = std::make_unique<OpenedWindow>(book, bookId, options);
        EXPECT_TRUE(window->waitForWholeBook());
        return window;
    }
    static void close(std::unique_ptr<OpenedWindow>& window)
    {
        window.reset();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
    // The type of the device's row at that start, -1 for none, 0 for a deleted one.
    int rowType(const std::string& bookId, long long start) const
    {
        QList<Stress*> all;
        StressDBService table;
        const std::string user8 = uid().toStdString();
        StressQueryParameter parameter(&user8, &bookId);
        table.loadStresses(&parameter, &all);
        table.loadStressesNoneUpload(QString::fromStdString(bookId), uid(), &all);
        int type = -1;
        for (Stress* row : all) {
            if (row->getNumber() == start) type = row->deleted ? 0 : row->stressType;
        }
        qDeleteAll(all);
        return type;
    }
    static int memoryType(OpenedWindow& window, long long start)
    {
        TextStress* held = window.reader->getTextStress(start);
        return held ? held->getStress()->stressType : -1;
    }
};

TEST_F(MarkAtPageStart, TheReadersMarkKeepsItsPlaceAgainstTheBookmarkAndTheRelayout)
{
    struct Mark {
        const char* name;
        int type;
    } marks[] = {{"highlight", StressHighlight},
                 {"underline", StressUnderline},
                 {"note", StressHighlightNote},
                 {"bookmark", StressBookmark}};
    struct Road {
        const char* name;
        std::function<void(OpenedWindow&)> walk;
    } roads[] = {
        {"bookmark click",
         [](OpenedWindow& w) { SyntheticInput::press(w.reader, QPoint(200, 10), Qt::RightButton); }},
        {"re-layout then press",
         [](OpenedWindow& w) {
             const int ready = w.pagesReady;
             w.reader->wordSettingPanel()->textSize(QStringLiteral("add"));
             ASSERT_TRUE(w.waitForRelayout(ready));
             const QPoint middle(w.reader->width() / 2, w.reader->height() / 2);
             SyntheticInput::press(w.reader, middle);
             SyntheticInput::release(w.reader, middle);
         }},
    };
    int serial = 60;
    for (const Road& road : roads) {
        for (const Mark& mark : marks) {
            SCOPED_TRACE(std::string(mark.name) + " × " + road.name);
            const std::string bookId = std::to_string(serial++);
            useDevice(deviceA);
            auto window = openBook(bookId);
            // The page's first line starts where its bookmark would.
            StressService* store = window->reader->getAbstractReadService()->getStressService();
            const long long start = store->addBookMark(true)->getNumber();
            if (mark.type == StressBookmark) {
                window->reader->operBookMark(true);
            } else {
                Position from;
                from.fromNumber(start);
                Position to = from;
                to.setElementIndex(from.getElementIndex() + 3);
                Stress* fresh = store->makeStress(QStringLiteral("The river"), &from, &to, std::string()).release();
                window->reader->showSelectMenu(fresh, false, QPoint(100, 100));
                const char* action = mark.type == StressHighlight ? "stress"
                                     : mark.type == StressUnderline ? "line"
                                                                    : "note";
                click(*window, QString::fromLatin1(action));
                if (mark.type == StressHighlightNote) {
                    window->reader->getNoteDialog()->editor()->setPlainText(QStringLiteral("by the mill"));
                }
                window->reader->runClose();
            }
            ASSERT_EQ(mark.type, memoryType(*window, start));

            road.walk(*window);
            // The bookmark click takes a bookmark away; every other mark stays.
            const bool toggledOff = mark.type == StressBookmark && std::string(road.name) == "bookmark click";
            const int kept = toggledOff ? -1 : mark.type;
            EXPECT_EQ(kept, memoryType(*window, start));
            if (!toggledOff && std::string(road.name) == "bookmark click") {
                EXPECT_TRUE(store->getBookMarks()->empty()) << "no bookmark beside it";
                EXPECT_EQ(0, window->reader->bookMarkPanel()->rowCount());
                bool hinted = false;
                for (QLabel* label : window->dialog->findChildren<QLabel*>()) {
                    hinted = hinted || label->text() == QStringLiteral("本页第一行已有标记, 不能在同一开始位置添加书签 !!");
                }
                EXPECT_TRUE(hinted) << "the refusal is told";
            }
            settle(*window);
            EXPECT_EQ(toggledOff ? 0 : mark.type, rowType(bookId, start));
            close(window);

            // What the note server holds reaches another device.
            useDevice(deviceB);
            auto other = openBook(bookId);
            settle(*other);
            EXPECT_EQ(kept, memoryType(*other, start));
            if (mark.type == StressHighlightNote) {
                ASSERT_NE(nullptr, other->reader->getTextStress(start));
                EXPECT_EQ("by the mill", other->reader->getTextStress(start)->getStress()->commentcontent);
            }
            close(other);
        }
    }
}

}  // namespace
