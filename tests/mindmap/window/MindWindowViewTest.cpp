/*
 * Drives open mind map windows as a user would, and checks the title bar, themes, shortcuts, the
 * font and colour dialogs, the wheel, resizing and the painting of node texts. Each test opens its
 * windows through the MindWindow fixture, acts by clicks, emitted signals or direct calls, and
 * then reads the result from the window, its node views, the model or the hub's call record. Title
 * and theme buttons are addressed by position, so a change in their order breaks the index-based
 * checks. The last test writes a map of its own, because it needs exact sizes and styles for its
 * nodes.
 */
#include "MindWindowFixture.h"

#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/theme/ThemeService.h"
#include "app/foundation/widget/Button.h"
#include "mindmap/model/NodeStyle.h"
#include "mindmap/view/MindNodeUIService.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QShortcut>
#include <QTextDocument>
#include <QWheelEvent>

namespace {

// Keeps the order of getTitleButtons(), so comparing the result with a literal list checks the
// order of the buttons as well as their presence.
QStringList toolTips(const MindWidget* window) {
    QStringList result;
    for (const IconButton& button : window->getTitleButtons()) result.append(button.button->toolTip());
    return result;
}

// Gives nullptr when the button has no label inside, which the theme test relies on for the
// buttons without a moon.
QLabel* moonOf(const Button* button) { return button->findChild<QLabel*>(); }

}  // namespace

TEST_F(MindWindow, TitleBarButtonsFollowTheUserTheWindowWasBuiltFor) {
    MindWidget* window = openNew();
    EXPECT_EQ(toolTips(window),
              (QStringList{"书架", "保存", "新节点", "删除节点", "收起", "展开", "颜色", "字体"}));
    for (const IconButton& button : window->getTitleButtons()) {
        EXPECT_EQ(button.button->objectName(), "save");
        EXPECT_EQ(button.button->size(), QSize(40, 40));
    }
    // Signing out later keeps the button.
    signOut();
    EXPECT_NE(window->getSaveButton(), nullptr);

    // Opened after signOut(), so this window is built for a guest and has no save button, while
    // the first window keeps the one it was built with.
    MindWidget* guest = openNew("-1_1.mindz");
    EXPECT_EQ(guest->getSaveButton(), nullptr);
    EXPECT_EQ(toolTips(guest), (QStringList{"书架", "新节点", "删除节点", "收起", "展开", "颜色", "字体"}));

    guest->getTitleButtons().first().button->click();
    EXPECT_EQ(count("showBookShelf"), 1);
}

// Theme keys count from 1 and button indexes from 0: button 3 belongs to theme "4" and button 4 to
// theme "5".
TEST_F(MindWindow, ThemesSwitchIconsAndMarkTheirButton) {
    MindWidget* window = openNew();
    ASSERT_EQ(window->getThemeButtons().size(), 5);
    EXPECT_EQ(window->getTheme(), "4");
    EXPECT_TRUE(window->getTitleIcon(0).endsWith("bookShelf_l.png"));
    EXPECT_TRUE(window->getThemeButtons()[3]->styleSheet().contains("border-width: 2px; border-style: solid; "
                                                                     "border-color: #3B772D"));
    // Only the dark theme's button holds the moon.
    for (const Button* button : window->getThemeButtons()) {
        SCOPED_TRACE(button->objectName().toStdString());
        EXPECT_EQ(button->size(), QSize(40, 18));
        QLabel* moon = moonOf(button);
        EXPECT_EQ(moon != nullptr, button->objectName() == "5");
        if (moon) {
            EXPECT_EQ(moon->pixmap(Qt::ReturnByValue).size(), QSize(14, 14));
        }
    }

    window->getThemeButtons()[4]->click();
    EXPECT_EQ(window->getTheme(), "5");
    const PageStyle* dark = ThemeService::getPageStyleMap()->value("5");
    for (int i = 0; i < window->getTitleButtons().size(); ++i) {
        EXPECT_TRUE(window->getTitleIcon(i).endsWith("_d.png")) << window->getTitleIcon(i).toStdString();
        const QPixmap icon = window->getTitleButtons()[i].label->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(icon.isNull()) << window->getTitleIcon(i).toStdString();
        // With the save button present there are eight icons. Only indexes 0 to 5, shelf to
        // expand, are held to 22 by 22; colour (6) and font (7) need only have loaded.
        if (i < 6) {
            EXPECT_EQ(icon.size(), QSize(22, 22));
        }
    }
    EXPECT_TRUE(window->getThemeButtons()[4]->styleSheet().contains("border-width: 2px; border-style: solid; "
                                                                     "border-color: " + dark->extraColor3));
    // The mark has to move: the button of the theme left behind loses its border.
    EXPECT_TRUE(window->getThemeButtons()[3]->styleSheet().contains("border-width:0px"));
    EXPECT_TRUE(window->getTitleLabel()->styleSheet().contains(dark->controlTextColor));
    EXPECT_TRUE(window->window()->styleSheet().contains(dark->frameColor));
    // The canvas is filled with the theme's page background.
    QImage shot(window->getScrollArea()->viewport()->size(), QImage::Format_ARGB32);
    // The region limits the drawing to the top left part of the canvas that the viewport-sized
    // image can hold. Pixel (2, 2) lies in the corner, well away from the centred root node, so it
    // shows bare background.
    window->render(&shot, QPoint(), QRegion(QRect(QPoint(), shot.size())));
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(dark->backgroundColor));

    // An unknown key changes nothing; the current theme's button applies it again and nothing else.
    const QString before = window->getThemeButtons()[4]->styleSheet();
    window->setTheme("9");
    EXPECT_EQ(window->getTheme(), "5");
    window->getThemeButtons()[4]->click();
    EXPECT_EQ(window->getTheme(), "5");
    EXPECT_EQ(window->getThemeButtons()[4]->styleSheet(), before);
    // A theme is a matter of the view, not of the map: switching it must not make the close ask
    // about unsaved changes.
    EXPECT_FALSE(window->needsSave());

    // Going back from the dark theme must bring the light icons back too; index 7 is the font
    // button, the last in the list.
    window->setTheme("2");
    EXPECT_TRUE(window->getTitleIcon(7).endsWith("typeface_l.png"));
}

TEST_F(MindWindow, ShortcutsReachTheCommands) {
    MindWidget* window = openStored(3);
    QMap<QString, QShortcut*> shortcuts;
    for (QShortcut* shortcut : window->findChildren<QShortcut*>()) {
        EXPECT_FALSE(shortcut->autoRepeat());
        // Keyed by the text of the key sequence, so two shortcuts on the same keys would share one
        // entry and the count of 7 would fail.
        shortcuts.insert(shortcut->key().toString(), shortcut);
    }
    ASSERT_EQ(shortcuts.size(), 7);
    const auto press = [&](const char* keys) {
        // Passing the name through QKeySequence gives it the same spelling as the map's keys,
        // whatever case the test writes, such as "ESC" or "ctrl+return".
        QShortcut* shortcut = shortcuts.value(QKeySequence(QString::fromLatin1(keys)).toString());
        ASSERT_NE(shortcut, nullptr) << keys;
        // Emitting the signal tests the connection to the command without needing keyboard focus
        // or an active window.
        emit shortcut->activated();
    };
    MindNodeUIService* views = window->getNodeViews();
    MindNode* root = window->getNodeService()->getMindNodeRoot();
    const auto select = [&](const MindNode* node) { views->selectedMindNode(node->rect.center()); };

    select(root);
    press("Tab");
    EXPECT_EQ(root->children->size(), 4);
    EXPECT_EQ(views->getMindNodeStatus(), MindNodeUIService::Editing);
    press("ESC");
    EXPECT_EQ(views->getMindNodeStatus(), MindNodeUIService::Idle);

    MindNode* branch = root->children->first();
    select(branch);
    press("return");
    EXPECT_EQ(views->getEditingNode(), branch);
    press("ctrl+return");
    EXPECT_EQ(views->getEditingNode(), nullptr);

    select(root);
    press("ctrl+Left");
    EXPECT_FALSE(root->expand);
    press("ctrl+Right");
    EXPECT_TRUE(root->expand);

    select(branch);
    press("BackSpace");
    // Three stored branches, plus the one added by Tab, less the deleted one, leave 3. This also
    // shows that ESC ended the edit without removing the new node.
    EXPECT_EQ(root->children->size(), 3);
    EXPECT_TRUE(window->needsSave());
}

TEST_F(MindWindow, FontAndColourDialogsAreMadeOnceAndPassChangesOn) {
    MindWidget* window = openStored(1);
    MindNode* branch = window->getNodeService()->getMindNodeRoot()->children->first();
    window->getNodeViews()->selectedMindNode(branch->rect.center());

    window->showColor();
    window->showColor();
    const QList<QColorDialog*> colours = window->findChildren<QColorDialog*>();
    ASSERT_EQ(colours.size(), 1);
    EXPECT_TRUE(colours[0]->isVisible());
    EXPECT_FALSE(colours[0]->isModal());
    // The dialog is not accepted here: the change of its current colour alone must reach the
    // selected branch's line.
    colours[0]->setCurrentColor(QColor("#123456"));
    EXPECT_EQ(branch->lineStyle->color, "#123456");
    EXPECT_TRUE(window->needsSave());

    window->showFontDialog();
    window->showFontDialog();
    const QList<QFontDialog*> fonts = window->findChildren<QFontDialog*>();
    ASSERT_EQ(fonts.size(), 1);
    EXPECT_TRUE(fonts[0]->isVisible());
    EXPECT_FALSE(fonts[0]->isModal());
    // With an edit open, the chosen font goes to the text being typed, so it is read back from the
    // text edit's current format.
    window->getNodeViews()->enterEditNode();
    QFont font("Serif");
    font.setItalic(true);
    fonts[0]->setCurrentFont(font);
    EXPECT_TRUE(window->getNodeViews()->getTextEdit()->currentCharFormat().fontItalic());
}

TEST_F(MindWindow, TheWheelDoesNotScrollTheCanvas) {
    MindWidget* window = openStored(1);
    QWheelEvent wheel(QPointF(50, 50), QPointF(50, 50), QPoint(0, -120), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // A new event starts out as accepted, so the flag is cleared first; otherwise the check below
    // would pass even if nothing handled the wheel.
    wheel.ignore();
    QCoreApplication::sendEvent(window, &wheel);
    // Accepted here, it never reaches the scroll area.
    EXPECT_TRUE(wheel.isAccepted());
}

TEST_F(MindWindow, ResizingTheDialogResizesTheScrollArea) {
    MindWidget* window = openStored(1);
    // Larger than the dialog's minimum of 1130 by 600, so the requested size is not raised. The
    // scroll area then gets the full width and the height left under the title bar.
    window->window()->resize(1400, 900);
    EXPECT_EQ(window->getScrollArea()->size(), QSize(1400, 900 - MindWidget::TitleHeight));
}

// The canvas paints the texts of nodes without a label widget: each looks as
// its label shows it, in every theme, for plain and rich texts, the node's own
// font and colour, text that wraps, runs right to left or overflows the node.
TEST_F(MindWindow, TextsPaintedByTheCanvasLookAsTheirLabelsShowThem) {
    struct Case {
        QString text;
        QSize size;
        // Empty for a node that keeps its default style; otherwise it changes the node's style
        // before the map is written.
        std::function<void(NodeStyle*)> style;
    };
    // toHtml() wraps the words in a whole HTML document, so this case covers rich text that looks
    // plain.
    QTextDocument edited;
    edited.setPlainText("topic 12");
    const std::vector<Case> cases = {
        {"far", {120, 30}, nullptr},
        {"A longer text that wraps over two lines", {160, 60}, nullptr},
        {edited.toHtml(), {120, 30}, nullptr},
        {"<p>near <b>bold</b> <span style=\"color:#00ff00\">green</span> <a href=\"x\">link</a></p>", {200, 40}, nullptr},
        {"styled", {120, 30},
         [](NodeStyle* s) {
             s->bold = s->italic = s->underline = true;
             s->fontSize = 14;
             s->color = "#FF0000";
         }},
        {"Serif struck", {140, 30},
         [](NodeStyle* s) {
             s->typeface = "Serif";
             s->strikeOut = true;
         }},
        {QString::fromUtf8("שלום עולם ועוד מילים"), {120, 50}, nullptr},
        {"many words that will never fit in so small a node at all", {80, 28}, nullptr},
        {"<p>line one</p><p>line two</p><p>line three</p>", {120, 30}, nullptr},
    };
    for (const QString theme : {"4", "5"}) {
        SCOPED_TRACE(theme.toStdString());
        MindNode root(-1);
        root.id = 1;
        root.text = "Stored";
        root.orientation = MindNode::Root;
        root.state = 4;
        root.rect = QRect(100, 300, 130, 50);
        root.children = new QList<MindNode*>;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            auto* child = new MindNode(1);
            // The root has id 1, so case i gets id i + 2, and the lookups below use the same sum.
            child->id = int(i) + 2;
            child->text = cases[i].text;
            // Nodes start 70 pixels apart and the tallest is 60 high, so no grab of one node's
            // rectangle takes in its neighbour.
            child->rect = QRect(QPoint(400, 20 + 70 * int(i)), cases[i].size);
            child->lineStyle->color = "#DD306C";
            if (cases[i].style) cases[i].style(child->nodeStyle);
            root.children->append(child);
        }
        ASSERT_TRUE(MindNodeFileService(mapPath(), &root).saveToFile());
        qDeleteAll(*root.children);
        // Replacing the entity destroys the one from the round before, which is why each round
        // ends with its window closed and deleted.
        stored = std::make_unique<FileEntity>();
        stored->userId = "7";
        stored->bookId = 42;
        stored->bookName = "Stored";
        stored->bookType = 4;
        stored->bookPath = "reader/bp//7_1700000000000.mindz";
        MindWidget* window = MindDialogBuilder::open(stored.get(), FileOperationStatus::OpenFile, mapPath(), services());
        ASSERT_NE(window, nullptr);
        window->setTheme(theme);
        MindNodeUIService* views = window->getNodeViews();
        // Counted before the first grab, so that a label created by the painting would show up as
        // a difference.
        const int labels = window->findChildren<QLabel*>().size();
        std::vector<QImage> painted;
        for (std::size_t i = 0; i < cases.size(); ++i)
            painted.push_back(window->grab(window->getNodeService()->getMindNodeByNodeId(int(i) + 2)->rect).toImage());
        // The canvas painted them all without a widget.
        EXPECT_EQ(window->findChildren<QLabel*>().size(), labels);
        // This must stay a second pass: the first grabbed all the nodes before getNodeLabel was
        // called for one of them. The same rectangle is now grabbed with the label showing, and
        // the two images must match pixel for pixel.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].text.toStdString());
            ASSERT_FALSE(views->getNodeLabel(int(i) + 2)->isHidden());
            const QImage shown = window->grab(window->getNodeService()->getMindNodeByNodeId(int(i) + 2)->rect).toImage();
            EXPECT_EQ(shown, painted[i]);
        }
        // The fixture's default answer is Cancel, so this closes the window only because opening,
        // theming and painting leave the map without unsaved changes.
        window->window()->close();
        deleteClosed();
    }
}
