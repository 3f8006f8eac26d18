// The reading-preferences, font and help panels over a recorded window.
#include "tests/reader/window/MockReaderHandler.h"

#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/record/FileEntity.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/window/Dialog.h"
#include "app/foundation/window/HintService.h"
#include "reader/window/fonts/TypeFacePanelService.h"
#include "reader/window/panels/HelpPanelService.h"
#include "reader/window/panels/WordSettingUIService.h"
#include "tests/support/TempDir.h"
#include "tests/support/qt/TestDatabase.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QTableWidget>

using ::testing::_;
using ::testing::Return;

namespace {

// Holds what the panels are built on: a mock handler with a real config, and two plain widgets
// whose sizes feed the expected geometry below. The panels are locals of the tests, so they are
// destroyed before the handler and widgets they point to.
class PopupTest : public ::testing::Test {
protected:
    PopupTest()
    {
        host.resize(1200, 900);
        reader.resize(900, 840);
    }
    TestDatabase database;
    NiceHandler handler;
    QWidget host;
    QWidget reader;
};

}  // namespace

TEST_F(PopupTest, TextSizeMovesOneStepWithinItsBounds)
{
    WordSettingUIService panel(&handler, &reader, &host);
    // The steps run between 10 and 35: at 35 "add" does nothing, at 10 "dec" does nothing, and
    // neither lays the book out again. A stored size beyond the range is not clamped, it moves one
    // step: 40 becomes 39. An unknown name keeps the size at 18 but still asks for a new layout.
    struct Case {
        int size;
        const char* name;
        int expected;
        bool relayout;
    } cases[] = {{35, "add", 35, false}, {34, "add", 35, true}, {10, "dec", 10, false},
                 {11, "dec", 10, true},  {18, "other", 18, true}, {40, "dec", 39, true}};
    for (const Case& c : cases) {
        handler.config.setTextSize(c.size);
        // Set and verified once per case, so a missing call in one case can't be hidden by an
        // extra one in another.
        EXPECT_CALL(handler, startChangeConfig()).Times(c.relayout ? 1 : 0);
        panel.textSize(c.name);
        EXPECT_EQ(handler.config.getTextSize(), c.expected) << c.size << c.name;
        ::testing::Mock::VerifyAndClearExpectations(&handler);
    }
}

TEST_F(PopupTest, PageModeAndLineSpaceChangeOnlyWhenNewAndShowTheChosenButton)
{
    WordSettingUIService panel(&handler, &reader, &host);
    panel.init();
    // Written straight into the config, so that the two calls below ask for what is already set.
    handler.config.setPageNum(PageIndexService::SinglePage);
    handler.config.setLineSpace(LineSpaceMiddle);
    panel.showWordSettingPanel(host.width() - 305, 55, QSize(300, reader.height() - 20),
                               handler.getCurrentPageStyle());
    // Choosing the current value must not start a layout, which would be work without a visible
    // change.
    EXPECT_CALL(handler, startChangeConfig()).Times(0);
    panel.singlePage();
    panel.setLineSpace(QStringLiteral("middle"));
    ::testing::Mock::VerifyAndClearExpectations(&handler);

    EXPECT_CALL(handler, setPageNum(PageIndexService::DoublePage)).Times(1);
    EXPECT_CALL(handler, startChangeConfig()).Times(1);
    panel.doublePage();
    EXPECT_EQ(handler.config.getPageNum(), PageIndexService::DoublePage);
    // Two pages share the reader's 900 pixels, so the read area of one is 900 / 2 = 450.
    EXPECT_EQ(handler.config.getCurrentReadAreaConfig().width, 450);
    // The chosen state is carried by the picture's file name, so both buttons are checked: the new
    // one gains "_selected" and the old one loses it.
    EXPECT_TRUE(WordSettingUIService::shownPicture(panel.doubleButton()).endsWith("pageDouble_4_selected.png"));
    EXPECT_TRUE(WordSettingUIService::shownPicture(panel.singleButton()).endsWith("pageSingle_4.png"));
    ::testing::Mock::VerifyAndClearExpectations(&handler);

    // ctrl+l from the default cycles middle, less, more, middle.
    const LineSpace expected[] = {LineSpaceLess, LineSpaceMore, LineSpaceMiddle};
    // updateLineSpace() takes no argument and goes on from the stored value, so the order of this
    // list matters.
    for (LineSpace space : expected) {
        EXPECT_CALL(handler, startChangeConfig()).Times(1);
        panel.updateLineSpace();
        EXPECT_EQ(handler.config.getLineSpace(), space);
        ::testing::Mock::VerifyAndClearExpectations(&handler);
    }
    for (const char* name : {"less", "middle", "more"}) {
        // The three steps above end where they began, at middle, so that is the one button that
        // may look chosen.
        const bool chosen = QLatin1String(name) == QLatin1String("middle");
        EXPECT_EQ(WordSettingUIService::shownPicture(panel.lineSpaceButton(name)).endsWith("_selected.png"), chosen)
            << name;
    }
}

TEST_F(PopupTest, ThemesCycleAndTheCurrentOneStillRestyles)
{
    WordSettingUIService panel(&handler, &reader, &host);
    panel.init();
    ASSERT_EQ(panel.themeNames(), (QList<QString>{"1", "2", "3", "4", "5"}));
    // The last theme, so the next one wraps round to "1".
    handler.config.setStyleName(QStringLiteral("5"));
    panel.updateSwitchTheme();
    EXPECT_EQ(handler.config.getStyleName(), QStringLiteral("1"));
    // A stored name that is not in the list counts as the first theme, and the step from there
    // gives "2".
    handler.config.setStyleName(QStringLiteral("nine"));
    panel.updateSwitchTheme();
    EXPECT_EQ(handler.config.getStyleName(), QStringLiteral("2"));

    // "2" is already the current theme at this point. Unlike page mode and line space, setting it
    // again still does the full restyle, and the search results are cleared with it.
    EXPECT_CALL(handler, updateTheme()).Times(1);
    EXPECT_CALL(handler, repaint()).Times(1);
    EXPECT_CALL(handler, clearSeachResult()).Times(1);
    panel.setTheme(QStringLiteral("2"));
}

TEST_F(PopupTest, PreferencesPanelTakesItsPlaceAndSizeAtEveryOpening)
{
    WordSettingUIService panel(&handler, &reader, &host);
    panel.init();
    // Both openings must close what is open and register the panel for closing, hence two calls of
    // each.
    EXPECT_CALL(handler, runClose()).Times(2);
    EXPECT_CALL(handler, addCloseType(CloseWordSettingPanel)).Times(2);
    panel.showWordSettingPanel(host.width() - 305, 55, QSize(300, reader.height() - 20), handler.getCurrentPageStyle());
    // x is 1200 - 305 = 895. The height passed is 840 - 20 = 820, and the panel ends up 20 lower
    // than that, at 800.
    EXPECT_EQ(panel.panel()->geometry(), QRect(895, 55, 300, 800));
    // An assertion that stops the test, because the next line indexes the list.
    ASSERT_EQ(panel.themeButtons().size(), 5u);
    EXPECT_EQ(panel.themeButtons()[0]->text(), QStringLiteral("EInk"));
    EXPECT_TRUE(panel.largerButton().button->shortcut().isEmpty()) << "the window's shortcut alone changes the size";

    // Both widgets shrink between the openings, so geometry kept from the first one would fail: x
    // is now 1000 - 305 = 695 and the height 640 - 20 - 20 = 600.
    host.resize(1000, 700);
    reader.resize(700, 640);
    panel.showWordSettingPanel(host.width() - 305, 55, QSize(300, reader.height() - 20), handler.getCurrentPageStyle());
    EXPECT_EQ(panel.panel()->geometry(), QRect(695, 55, 300, 600));
}

namespace {

// A user font as the library lists it. The path may be relative to the library folder or absolute,
// and downloaded is 1 when the file should be there, 0 when it is still to be fetched.
FileEntity* font(const QString& name, const QString& path, int downloaded)
{
    auto* entity = new FileEntity();
    entity->bookName = name;
    entity->bookPath = path;
    entity->isDownLoad = downloaded;
    return entity;
}

}  // namespace

TEST_F(PopupTest, UserFontsLoadOnlyFromReadableFilesInsideTheLibrary)
{
    TempDir library;
    const std::string wqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    // The test needs a real font it can copy, and fails here at once on a system that has none at
    // this path.
    ASSERT_TRUE(QFile::exists(QString::fromStdString(wqy)));
    const std::string inside = library.file("fonts/wqy.ttc");
    // QFile::copy() does not create folders, so this one must exist first.
    QDir().mkpath(QString::fromStdString(library.file("fonts")));
    ASSERT_TRUE(QFile::copy(QString::fromStdString(wqy), QString::fromStdString(inside)));
    // Exists and can be opened, but holds no font, so it gets past a mere check for the file and
    // fails on loading.
    library.write("fonts/broken.ttf", "not a font");
    TempDir elsewhere;
    const std::string outside = elsewhere.file("other.ttc");
    ASSERT_TRUE(QFile::copy(QString::fromStdString(wqy), QString::fromStdString(outside)));

    HintService hint(&host);
    TypeFacePanelService panel(&handler, &host, &reader, &hint, nullptr);
    panel.showTypeFaceSettingPanel(895, 55);
    EXPECT_FALSE(panel.hintLabel()->isHidden()) << "no user fonts: the instructions show";
    EXPECT_EQ(panel.panel()->height(), reader.height() - 20);

    // The table has two columns filled row by row, so font i sits at row i / 2, column i % 2. Five
    // fonts take three rows: WQY and Broken, Away and Cloud, then Escape beside an empty cell.
    panel.setUserFonts({font("WQY", "fonts/wqy.ttc", 1), font("Broken", "fonts/broken.ttf", 1),
                        font("Away", "../" + QFileInfo(QString::fromStdString(outside)).fileName(), 1),
                        font("Cloud", "fonts/cloud.ttf", 0), font("Escape", QString::fromStdString(outside), 1)},
                       QString::fromStdString(library.path()));
    EXPECT_TRUE(panel.hintLabel()->isHidden());
    EXPECT_EQ(panel.userTable()->rowCount(), 3);
    const QString before = handler.config.getFontName();

    // A press on a cell without a font must be ignored, not used as an index past the list's end.
    panel.userTypeFontCellPressed(2, 1);  // the empty cell of the odd last row
    EXPECT_EQ(handler.config.getFontName(), before);
    panel.userTypeFontCellPressed(0, 1);  // unreadable
    panel.userTypeFontCellPressed(1, 0);  // outside the library through ".."
    panel.userTypeFontCellPressed(2, 0);  // an absolute path elsewhere
    EXPECT_EQ(handler.config.getFontName(), before) << "nothing stored for a font that did not load";

    panel.userTypeFontCellPressed(1, 1);  // not downloaded
    // A font that was never fetched gets its own hint, and the stored font stays as it was.
    EXPECT_EQ(hint.getLabel()->text(), QStringLiteral("字体文件还没有下载 !"));
    EXPECT_EQ(handler.config.getFontName(), before);

    // One repaint for each of the two presses below.
    EXPECT_CALL(handler, repaint()).Times(2);
    panel.userTypeFontCellPressed(0, 0);
    // What is stored is the family name read from the font file, not the list name "WQY", because
    // the family is what Qt looks fonts up by.
    EXPECT_EQ(handler.config.getFontName(), QStringLiteral("WenQuanYi Micro Hei"));
    // Another font is put in place before the second press, which shows that a font already loaded
    // is applied again and not skipped.
    handler.config.setFontName(QStringLiteral("DejaVu Sans"));
    panel.userTypeFontCellPressed(0, 0);
    EXPECT_EQ(handler.config.getFontName(), QStringLiteral("WenQuanYi Micro Hei"));
}

TEST_F(PopupTest, SystemFontChoiceStoresItsFamilyAndClearsTheUserSelection)
{
    // The list is static and shared by the whole process, and it is filled before the panel is
    // made and shown.
    AppConfigService::SystemTypeFaceVector.push_back(new FontEntity{QStringLiteral("文泉驿"),
                                                                    QStringLiteral("WenQuanYi Micro Hei")});
    AppConfigService::SystemTypeFaceVector.push_back(new FontEntity{QStringLiteral("DejaVu"),
                                                                    QStringLiteral("DejaVu Sans")});
    HintService hint(&host);
    TypeFacePanelService panel(&handler, &host, &reader, &hint, nullptr);
    panel.showTypeFaceSettingPanel(895, 55);
    // Two fonts fit into one row of two columns, so item (0, 1) below is the second one, DejaVu.
    EXPECT_EQ(panel.systemTable()->rowCount(), 1);
    EXPECT_CALL(handler, repaint()).Times(1);
    panel.typeFaceChoose(panel.systemTable()->item(0, 1));
    EXPECT_EQ(handler.config.getFontName(), QStringLiteral("DejaVu Sans"));
    // The two tables act as one choice, so picking a system font must leave nothing current among
    // the user fonts.
    EXPECT_EQ(panel.userTable()->currentItem(), nullptr);
    // The entries would otherwise outlive this test and show up in the tables of later ones.
    AppConfigService::clearFontLists();
}

TEST_F(PopupTest, HelpShowsItsAnswersAndShortcutsAndStaysInsideTheDialog)
{
    HelpPanelService help(&handler, &host);
    host.show();
    help.showHelpPanel();
    QDialog* window = help.window();
    ASSERT_NE(window, nullptr);
    // Thirteen questions, which is why the shortcut section further down is headed 14.
    ASSERT_EQ(help.entries().size(), 13);
    EXPECT_EQ(help.entries()[10].secondPicturePath, QStringLiteral(":/help/help/right.jpg"));
    const QList<QLabel*> labels = help.scrollArea()->widget()->findChildren<QLabel*>();
    QStringList texts;
    int pictures = 0;
    for (QLabel* label : labels) {
        texts << label->text();
        // A label without a picture gives a null pixmap, so this counts the labels that really
        // loaded one. A wrong resource path would lower the count.
        if (!label->pixmap(Qt::ReturnByValue).isNull()) ++pictures;
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("14. 快捷键.")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1. 如何展开/收起所有子目录 ?")));
    EXPECT_EQ(pictures, 6);
    QTableWidget* table = help.shortcutTable();
    // Each row holds two shortcuts side by side: keys in columns 0 and 2, their meaning in 1 and
    // 3.
    ASSERT_EQ(table->rowCount(), 8);
    ASSERT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("Shift+空格"));
    EXPECT_EQ(table->item(2, 3)->text(), QStringLiteral("展开/收起一个目录 "));
    EXPECT_EQ(table->item(7, 2)->text(), QStringLiteral("←"));
    // Centred in the 1200 by 900 host: (1200 - 840) / 2 = 180 and (900 - 850) / 2 = 25.
    EXPECT_EQ(window->geometry(), QRect(180, 25, 840, 850));

    help.hideHelpPanel();
    // Smaller than the dialog's 840 by 850, so the reopened dialog is cut to the host's size and
    // placed at 0, 0. Centring the full size would give negative coordinates.
    host.resize(700, 500);
    help.showHelpPanel();
    EXPECT_EQ(help.window(), window) << "one help window, reused";
    EXPECT_EQ(window->geometry(), QRect(0, 0, 700, 500));
    EXPECT_TRUE(window->isVisible());
    QPushButton* close = nullptr;
    // The close button has no accessor here, so it is taken as the first push button that is not
    // hidden and does not sit directly in the table.
    for (QPushButton* button : window->findChildren<QPushButton*>()) {
        if (!button->isHidden() && button->parentWidget() && !button->parentWidget()->inherits("QTableWidget")) {
            close = button;
            break;
        }
    }
    ASSERT_NE(close, nullptr);
    close->click();
    // Closing hides the dialog without deleting it, so the pointer can still be read and the next
    // opening can reuse it.
    EXPECT_FALSE(window->isVisible());
}
