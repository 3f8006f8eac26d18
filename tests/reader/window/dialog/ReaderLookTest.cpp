// The title bar, the Windows branch and the theme pass; grabs of the dialog in
// each theme and page mode.
#include "tests/reader/window/OpenedWindow.h"

#include "app/foundation/system/SystemService.h"
#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/widget/Button.h"
#include "reader/window/base/ReaderStyleSheets.h"
#include "reader/window/dialog/NoteDialogUIService.h"
#include "reader/window/dialog/SelectMenuUIService.h"
#include "reader/window/lists/BookNoteUIService.h"
#include "reader/window/panels/HelpPanelService.h"
#include "reader/window/panels/TitleWidgetService.h"
#include "tests/reader/engine/support/ChapterBook.h"
#include "tests/support/Corpus.h"
#include "tests/support/qt/OSNameOverride.h"
#include "tests/support/qt/SyntheticInput.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QListView>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

// Checks the look of the reading window by opening books in windows and reading back button sizes,
// window flags, palettes, style sheets and grabbed pixels. The theme tests store a theme name in
// the window's config, call updateTheme, and compare what shows with the PageStyle of that name.
// An OSNameOverride made before a window or title bar is built sends the code down another
// system's branch. StyleChanges counts how often widgets are restyled and Look records how they
// end up; the theme switch test needs both, to catch too much restyling as well as too little.
class ReaderLookTest : public ::testing::Test {
protected:
    // gtest builds a new fixture for each test, so the database is there before the test body
    // opens a window and goes after the body's windows are destroyed.
    TestDatabase database;
};

// Finds the button by object name at any depth below the dialog. A missing button gives an invalid
// QSize of -1 by -1, so a comparison with a real size fails with the button's name instead of
// crashing.
QSize buttonSize(QWidget* dialog, const QString& name)
{
    auto* button = dialog->findChild<QPushButton*>(name);
    return button ? button->size() : QSize();
}

// How many pixels of the rectangle differ from the colour.
int pixelsOtherThan(const QImage& image, QRect rect, QColor colour)
{
    // Samples every second pixel both ways, about a quarter of the area: a 100 by 100 rectangle
    // gives at most 2500. Thresholds on the result count samples, not pixels. QRect's bottom and
    // right are the last pixels inside it, hence the inclusive loops.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); y += 2) {
        for (int x = rect.left(); x <= rect.right(); x += 2) {
            if (image.pixelColor(x, y) != colour) ++count;
        }
    }
    return count;
}

// Counts the style changes each widget is sent, from its making on.
class StyleChanges : public QObject {
public:
    // A filter on the application object sees an event before the widget it is meant for does, so
    // no widget needs a filter of its own.
    StyleChanges() { qApp->installEventFilter(this); }
    ~StyleChanges() override { qApp->removeEventFilter(this); }
    // Keyed by address, which is compared and not followed. A widget that was sent no style change
    // has no entry, and value() then gives 0.
    QHash<const QObject*, int> counts;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange) ++counts[watched];
        // Returning false lets the event go on to its widget; true would swallow the style change
        // being counted.
        return false;
    }
};

// What each polished widget of the window takes from the sheets: its
// palette's colours and, when shown, its place and size; and the picture of
// the dialog with its pop-ups.
struct Look {
    // One line of text per polished widget, the dialog first and then its descendants in
    // findChildren order. Two looks are compared by index, so they must come from the same tree of
    // widgets.
    std::vector<std::string> palettes;
    QImage dialog;

    static Look of(QWidget* dialog)
    {
        Look look;
        QList<QWidget*> widgets{dialog};
        widgets += dialog->findChildren<QWidget*>();
        for (QWidget* widget : widgets) {
            // A widget not yet polished has not taken its style sheet, so its palette would say
            // nothing about the theme.
            if (!widget->testAttribute(Qt::WA_WState_Polished)) continue;
            QStringList colours{QString::fromLatin1(widget->metaObject()->className()) + " " + widget->objectName()};
            for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                             QPalette::Button, QPalette::ButtonText}) {
                colours << widget->palette().color(role).name();
            }
            // Place and size are added for visible widgets alone, since a layout may leave hidden
            // ones with stale geometry. The place is relative to the parent.
            if (widget->isVisible()) colours << QStringLiteral("%1,%2 %3x%4").arg(widget->x()).arg(widget->y()).arg(widget->width()).arg(widget->height());
            look.palettes.push_back(colours.join(' ').toStdString());
        }
        look.dialog = dialog->grab().toImage();
        return look;
    }
};

}  // namespace

TEST(ReaderStyleSheets, ThemedPicturesAndTheirStyles)
{
    // No window is opened in this test, so the engine is set up by hand before the theme map is
    // read.
    OpenedWindow::initEngine();
    const PageStyle& three = *ThemeService::getPageStyleMap()->value("3");
    EXPECT_EQ(ReaderStyleSheets::iconPath(":/reader/reader/directory_list", true, three),
              ":/reader/reader/directory_list_3_selected.png");
    // The flag works differently from iconPath's: false gives the selected picture at all times,
    // while true gives the plain p_3.png and keeps the selected one for hovering.
    EXPECT_EQ(ReaderStyleSheets::iconStyle("p", false, three), " QPushButton { border-image: url(p_3_selected.png); }");
    EXPECT_EQ(ReaderStyleSheets::iconStyle("p", true, three),
              " QPushButton:hover { border-image: url(p_3_selected.png); } QPushButton { border-image: url(p_3.png); }");
}

TEST_F(ReaderLookTest, TheTitleBarHereHasNoWindowButtonsAndItsSizesFollowTheHeight)
{
    // Declared before the window and so destroyed after it: the book's folder outlasts the window
    // that reads from it.
    TempDir books;
    OpenedWindow window(chapterEpub(books.file("a.epub")), "201");
    for (const char* name : {"dir", "note", "bookMark", "uploadStress"}) {
        EXPECT_EQ(buttonSize(window.dialog, name), QSize(46, 49)) << name;
    }
    EXPECT_EQ(buttonSize(window.dialog, "typeface"), QSize(40, 49));
    EXPECT_EQ(buttonSize(window.dialog, "wordSetting"), QSize(40, 49));
    // The buttons must not exist at all, hidden ones would fail too. No system name is overridden
    // here, so this expects to run on a machine that is not Windows.
    for (const char* name : {"close", "max", "min"}) {
        EXPECT_EQ(window.dialog->findChild<QPushButton*>(name), nullptr) << name;
    }
    EXPECT_FALSE(window.dialog->windowFlags() & Qt::FramelessWindowHint);
}

TEST_F(ReaderLookTest, OnWindowsTheDialogIsFramelessWithItsOwnButtons)
{
    // Made before the window, because flags and buttons are settled while it is built, and
    // destroyed after it, so the name holds for the window's whole life.
    OSNameOverride windows(SystemService::Windows);
    TempDir books;
    OpenedWindow window(chapterEpub(books.file("a.epub")), "202");
    EXPECT_TRUE(window.dialog->windowFlags() & Qt::FramelessWindowHint);
    for (const char* name : {"close", "max", "min"}) {
        EXPECT_EQ(buttonSize(window.dialog, name), QSize(30, 49)) << name;
    }
    auto* max = window.dialog->findChild<QPushButton*>("max");
    ASSERT_NE(max, nullptr);
    // The same button maximises and restores. click() runs its handler before returning, so the
    // window state can be read on the next line.
    max->click();
    EXPECT_TRUE(window.dialog->windowState() & Qt::WindowMaximized);
    max->click();
    EXPECT_FALSE(window.dialog->windowState() & Qt::WindowMaximized);
}

TEST_F(ReaderLookTest, ThePopUpTitleBarClosesItsOwnerOnEverySystem)
{
    OpenedWindow::initEngine();
    TempDir books;
    OpenedWindow window(chapterEpub(books.file("a.epub")), "203");
    for (const QString& os : {SystemService::MAC, SystemService::Windows, SystemService::Linux}) {
        OSNameOverride name(os);
        QWidget owner;
        owner.show();
        TitleWidgetService service(window.reader, &owner);
        // The test owns the bar. As the later local it is deleted before the service and the
        // owner, so even a bar parented to the owner is not deleted twice.
        std::unique_ptr<QWidget> bar(service.makeTitle(QStringLiteral("帮助"), 30));
        service.updateTheme();
        EXPECT_EQ(bar->height(), 30);
        auto buttons = bar->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1) << os.toStdString();
        auto* layout = bar->layout();
        // Tells which end the close button is on: the first layout item on a Mac, a later one
        // elsewhere. A spacer in first place has a null widget and so compares as false.
        const bool first = layout->itemAt(0)->widget() == buttons.front();
        EXPECT_EQ(first, os == SystemService::MAC) << os.toStdString();
        buttons.front()->click();
        EXPECT_FALSE(owner.isVisible()) << os.toStdString();
    }
}

TEST_F(ReaderLookTest, EachThemeAndPageModeShowsItsColoursTextAndATurn)
{
    const std::string path = Corpus::book("live-manual-en.epub");
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    for (PageIndexService::PageNum mode : {PageIndexService::SinglePage, PageIndexService::DoublePage}) {
        OpenedWindow::Options options;
        options.pageNum = mode;
        OpenedWindow window(path, "204", options);
        // With the parse over, no late repaint can alter the picture between two grabs, which
        // would let the check of the turn below pass without a turn.
        ASSERT_TRUE(window.waitForWholeBook());
        // Three taps near the right edge leave the book's beginning. One more turn ends each
        // theme's pass, so theme 1 is checked after three turns and theme 5 after seven.
        for (int i = 0; i < 3; ++i) {
            SyntheticInput::press(window.reader, QPoint(window.reader->width() - 2, 300));
            SyntheticInput::release(window.reader, QPoint(window.reader->width() - 2, 300));
        }
        for (const char* themeName : {"1", "2", "3", "4", "5"}) {
            const QString theme = themeName;
            const PageStyle& style = *ThemeService::getPageStyleMap()->value(theme);
            window.reader->getConfigCoreService()->setStyleName(theme);
            window.reader->updateTheme();
            const QImage shot = window.dialog->grab().toImage();
            // The grab is of the whole dialog, so the reading area's corner has to be put into the
            // dialog's coordinates before pixels are looked up.
            const QPoint origin = window.reader->mapTo(window.dialog, QPoint(0, 0));
            const QRect area(origin, window.reader->size());
            EXPECT_EQ(shot.pixelColor(area.topLeft() + QPoint(3, 3)), QColor(style.backgroundColor)) << theme.toStdString();
            // A point in the title bar, 200 pixels left of the middle and close to the top, where
            // neither title text nor a button may lie.
            EXPECT_EQ(shot.pixelColor(QPoint(shot.width() / 2 - 200, 3)), QColor(style.panelBackgroundColor))
                << theme.toStdString();
            const int pages = mode == PageIndexService::DoublePage ? 2 : 1;
            const int pageWidth = area.width() / pages;
            for (int p = 0; p < pages; ++p) {
                // Leaves out margins of 40 pixels at the sides and 80 above and below. In a spread
                // 1000 wide each page has 500, so the second page's rectangle starts 540 from the
                // left and is 420 wide.
                const QRect page(area.left() + p * pageWidth + 40, area.top() + 80, pageWidth - 80, area.height() - 160);
                EXPECT_GT(pixelsOtherThan(shot, page, QColor(style.backgroundColor)), 100)
                    << "text on page " << p << " in theme " << theme.toStdString();
            }
            SyntheticInput::press(window.reader, QPoint(window.reader->width() - 2, 300));
            SyntheticInput::release(window.reader, QPoint(window.reader->width() - 2, 300));
            EXPECT_NE(window.dialog->grab().toImage(), shot) << "a turn changes the picture";
        }
    }
}

// The reading area paints every pixel of itself with the page, so that the
// widgets beneath it are not painted on every turn: it stays opaque through
// each theme pass, whose style sheets would take that back (on Windows the
// content's rounded sheet reaches it), and the hint takes the theme's text
// colour while the dialog keeps its own sheet.
TEST_F(ReaderLookTest, TheReadingAreaStaysOpaqueAndPaintsEveryPixelInEachTheme)
{
    const std::string path = Corpus::book("live-manual-en.epub");
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    // The list is built before the loop's first override, so its first name is the machine's own.
    // The second pass takes the Windows branch on any machine.
    for (const QString& os : {SystemService::getOSName(), SystemService::Windows}) {
        OSNameOverride system(os);
        OpenedWindow window(path, "205");
        ASSERT_TRUE(window.waitForWholeBook());
        for (const char* themeName : {"1", "2", "3", "4", "5"}) {
            const QString theme = themeName;
            const PageStyle& style = *ThemeService::getPageStyleMap()->value(theme);
            window.reader->getConfigCoreService()->setStyleName(theme);
            window.reader->updateTheme();
            EXPECT_TRUE(window.reader->testAttribute(Qt::WA_OpaquePaintEvent)) << theme.toStdString();
            const QImage area = window.reader->grab().toImage();
            const QRect all = area.rect();
            // QRect's corners are the outermost pixels inside the image, where a rounded sheet or
            // an unpainted edge would show first.
            for (const QPoint corner : {all.topLeft(), all.topRight(), all.bottomLeft(), all.bottomRight()}) {
                EXPECT_EQ(area.pixelColor(corner), QColor(style.backgroundColor))
                    << theme.toStdString() << " at " << corner.x() << "," << corner.y();
            }
            EXPECT_TRUE(window.dialog->styleSheet().contains(QStringLiteral("QDialog"))) << theme.toStdString();
            // The hint is recognised by its sheet, not by a name: one label must hold both the
            // fixed colour and this theme's text colour. A sheet left from a theme with another
            // text colour does not match.
            bool hintThemed = false;
            for (QLabel* label : window.dialog->findChildren<QLabel*>()) {
                hintThemed = hintThemed || (label->styleSheet().contains(QStringLiteral("#FAFAFA")) &&
                                            label->styleSheet().contains(style.textColor));
            }
            EXPECT_TRUE(hintThemed) << theme.toStdString();
        }
    }
}

// A theme switch restyles the dialog and the pop-ups within it, those made
// after the window's first theme too, without polishing again the parts whose
// look does not change, nor the title bar's parts twice; every part ends as a
// restyle of the whole window would leave it.
TEST_F(ReaderLookTest, AThemeSwitchReachesEveryPartThatChangesAndNoOther)
{
    const std::string path = Corpus::book("live-manual-en.epub");
    if (path.empty()) GTEST_SKIP() << "corpus missing";
    OpenedWindow window(path, "206");
    ASSERT_TRUE(window.waitForWholeBook());
    // Pop-ups made after the first theme: the selection menu, the note
    // dialog and the help.
    Stress* mark = window.freshMark();
    window.reader->showSelectMenu(mark, false, QPoint(100, 100));
    window.reader->showNoteDialog(mark, 1);
    window.reader->helpPanel()->showHelpPanel();
    const QList<QDialog*> dialogs{window.dialog, window.reader->getSelectMenu()->menu(),
                                  window.reader->getNoteDialog()->dialog(), window.reader->helpPanel()->window()};
    for (QDialog* dialog : dialogs) ASSERT_NE(dialog, nullptr);

    // Installed once the window and its pop-ups exist, so the styling done while they were built
    // is not counted.
    StyleChanges changes;
    for (const char* themeName : {"1", "2", "3", "5", "4"}) {
        SCOPED_TRACE(themeName);
        const QString theme = themeName;
        const PageStyle& style = *ThemeService::getPageStyleMap()->value(theme);
        // Drops the counts of the theme before, including those caused by the deliberate restyle
        // at the end of its pass.
        changes.counts.clear();
        window.reader->getConfigCoreService()->setStyleName(theme);
        window.reader->updateTheme();
        for (QWidget* same : {static_cast<QWidget*>(window.reader), window.reader->parentWidget()}) {
            EXPECT_EQ(changes.counts.value(same), 0) << same->metaObject()->className();
        }
        // The title bar's content takes the bar's new sheet as the bar's other
        // parts do, without a second sheet of its own.
        const QWidget* titleContent = window.reader->titleLabel()->parentWidget();
        // Compares the two counts instead of fixing a number: however often the bar is restyled, a
        // sheet set on the content itself would add one more there.
        EXPECT_EQ(changes.counts.value(titleContent), changes.counts.value(titleContent->parentWidget()));
        for (QDialog* dialog : dialogs) {
            EXPECT_EQ(dialog->palette().color(QPalette::Window), QColor(style.backgroundColor))
                << dialog->metaObject()->className();
        }
        const Look switched = Look::of(window.dialog);
        // Setting the same sheet again still makes Qt polish the dialog and its children anew. If
        // the look then changes, updateTheme had missed a part. It comes after the counts are
        // read, so it does not disturb them.
        window.dialog->setStyleSheet(window.dialog->styleSheet());
        const Look restyled = Look::of(window.dialog);
        // The loop below indexes both lists by the first one's size, so a difference in length has
        // to stop the test here.
        ASSERT_EQ(switched.palettes.size(), restyled.palettes.size());
        for (size_t i = 0; i < switched.palettes.size(); ++i) EXPECT_EQ(switched.palettes[i], restyled.palettes[i]);
        EXPECT_TRUE(switched.dialog == restyled.dialog);
    }
}

// The left panel shows one list at a time: a theme switch leaves the hidden
// ones to their showing, when they take the theme then in force.
TEST_F(ReaderLookTest, AListHiddenAtThemeSwitchesTakesTheLastThemeWhenShown)
{
    TempDir books;
    OpenedWindow window(chapterEpub(books.file("a.epub")), "207");
    ASSERT_TRUE(window.waitForWholeBook());
    QListView* notes = window.reader->notePanel()->view();
    ASSERT_TRUE(window.reader->noteList()->isHidden());
    const QString first = notes->styleSheet();
    // Two switches while the list is hidden: its sheet must stay as it was through both, and on
    // showing it must take theme 5, the last one set.
    for (const char* theme : {"1", "5"}) {
        window.reader->getConfigCoreService()->setStyleName(theme);
        window.reader->updateTheme();
    }
    EXPECT_EQ(notes->styleSheet(), first) << "restyled while hidden";

    // Clicking the panel's note button shows the list, and the checks that follow expect the
    // pending theme to be applied by the time the click returns.
    window.reader->toggle(QStringLiteral("note")).button->click();
    ASSERT_FALSE(window.reader->noteList()->isHidden());
    const PageStyle& five = *ThemeService::getPageStyleMap()->value("5");
    EXPECT_TRUE(notes->styleSheet().contains(five.listBackgroundColor));
    // The sheet's text alone would not prove that it took effect; the palette's base colour shows
    // that the view was polished with it.
    EXPECT_EQ(notes->palette().color(QPalette::Base), QColor(five.listBackgroundColor));
}
