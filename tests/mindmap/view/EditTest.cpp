/*
 * Tests editing a node's text and styling its label. An edit opens the one shared edit box over
 * the node with initEditNode, fills it directly or by key events, and ends it by finishing,
 * cancelling, Return or a press on the canvas. The tests then compare the node's text, its label
 * and the calls counted by the fake window. The style tests change the node's style or the
 * window's theme and read the resulting font and style sheet.
 */
#include "MindViewFixture.h"

#include "mindmap/model/NodeStyle.h"
#include "mindmap/view/MindTextEdit.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

namespace {

void key(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {}) {
    // sendEvent delivers at once, so the event may live on the stack and the target needs no
    // focus. The box inserts the text argument, so a typed character must be passed there; the key
    // code alone adds nothing.
    QKeyEvent e(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &e);
}

}  // namespace

TEST_F(MindView, BlankTextFallsBackToThePlaceholder) {
    MindNode* branch = add(root);
    // Both nodes go through the same edit box, so the second pass also shows that nothing of the
    // first edit is left behind.
    for (MindNode* node : {branch, root}) {
        SCOPED_TRACE(node == root ? "root" : "branch");
        views->initEditNode(node);
        views->getTextEdit()->setPlainText("   ");
        views->editFinish();
        // Each kind of node has its own placeholder, so the text is never left blank.
        EXPECT_EQ(node->text, node == root ? "Main Mind" : "NewMind");
        EXPECT_EQ(views->getMindNodeStatus(), MindNodeUIService::Idle);
        EXPECT_TRUE(views->getTextEdit()->isHidden());
    }
    // The title follows the typed text, blanks and all.
    EXPECT_EQ(ui.titles, QStringList{"   "});
    // Two edits but one call: finishing the branch must not touch the map's title or its root
    // name.
    EXPECT_EQ(ui.needSaveRootName, 1);
}

TEST_F(MindView, EditedTextIsStoredAsHtmlAndShownLeftAligned) {
    MindNode* branch = add(root);
    // Centred before the edit, so the left alignment expected below is the effect of the edit.
    EXPECT_TRUE(label(branch)->alignment() & Qt::AlignHCenter);
    views->initEditNode(branch);
    EXPECT_TRUE(label(branch)->isHidden());
    // The box covers the node exactly, and the label is hidden meanwhile so that the text does not
    // show twice.
    EXPECT_EQ(views->getTextEdit()->geometry(), branch->rect);
    views->getTextEdit()->setPlainText("Ideas");
    key(views->getTextEdit(), Qt::Key_Return);
    EXPECT_TRUE(Qt::mightBeRichText(branch->text));
    EXPECT_TRUE(branch->text.contains("Ideas"));
    EXPECT_FALSE(label(branch)->isHidden());
    EXPECT_TRUE(label(branch)->alignment() & Qt::AlignLeft);
    EXPECT_EQ(views->getEditingNode(), nullptr);
}

TEST_F(MindView, FinishingMarksUnsavedCancellingDoesNot) {
    MindNode* branch = add(root);
    // Read after the node is added, so that a change counted by the adding does not blur the
    // comparison.
    int before = ui.needSave;
    views->initEditNode(branch);
    views->getTextEdit()->setPlainText("changed");
    views->cancelEditNode();
    EXPECT_EQ(branch->text, "NewMind");
    EXPECT_EQ(ui.needSave, before);
    EXPECT_FALSE(label(branch)->isHidden());
    EXPECT_EQ(label(branch)->text(), "NewMind");

    views->initEditNode(branch);
    // Nothing is typed here: finishing counts as a change even when the text is the same.
    views->finishEditNode();
    EXPECT_EQ(ui.needSave, before + 1);
}

TEST_F(MindView, ShiftReturnAddsTheBreakAtTheEnd) {
    MindNode* branch = add(root);
    views->initEditNode(branch);
    MindTextEdit* box = views->getTextEdit();
    box->setPlainText("first line");
    QTextCursor cursor = box->textCursor();
    // The cursor is put inside the text, after "fir", to show that the break does not go where the
    // cursor is.
    cursor.setPosition(3);
    box->setTextCursor(cursor);
    key(box, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(box->toPlainText(), "first line\n");
    // The cursor follows to the end, position 11, so typing goes on in the new line.
    EXPECT_EQ(box->textCursor().position(), QString("first line\n").size());
    EXPECT_EQ(views->getEditingNode(), branch);
    // Other keys pass on to the box.
    key(box, Qt::Key_A, Qt::NoModifier, "a");
    EXPECT_EQ(box->toPlainText(), "first line\na");
}

// A text that wraps in the box as it is typed: the box grows to show every
// line, the first one included, instead of scrolling it out of sight.
TEST_F(MindView, TheEditBoxShowsTheFirstLineOfAWrappedText) {
    // Shown so that the box has a real layout; line counts, viewport height and scroll position
    // depend on it.
    canvas.show();
    MindNode* branch = add(root);
    views->initEditNode(branch);
    MindTextEdit* box = views->getTextEdit();
    // With the old text selected, the first typed character replaces it.
    box->selectAll();
    for (const QChar c : QStringLiteral("child-beta-unsaved")) key(box, 0, Qt::NoModifier, QString(c));
    ASSERT_EQ(box->toPlainText(), QStringLiteral("child-beta-unsaved"));
    const QTextBlock block = box->document()->firstBlock();
    // A precondition: with a font narrow enough for one line, the checks below would prove
    // nothing.
    ASSERT_GT(block.layout()->lineCount(), 1) << "the text wraps in a box " << box->width() << " wide";
    EXPECT_EQ(box->verticalScrollBar()->value(), 0);
    EXPECT_GE(box->cursorRect(QTextCursor(block)).top(), 0);
    // The document's height can be fractional, so it is rounded up; one pixel short would be
    // enough to make the box scroll.
    EXPECT_GE(box->viewport()->height(), qCeil(box->document()->size().height()));
    EXPECT_EQ(box->geometry().topLeft(), branch->rect.topLeft());
    EXPECT_EQ(box->width(), branch->rect.width());
    // A short text needs no more than its line: the box is the node's height again, or a little more.
    const int wrapped = box->height();
    // Cancelling drops the long text, so the box reopens with the short "NewMind" and must shrink
    // from its grown height.
    views->cancelEditNode();
    views->initEditNode(branch);
    EXPECT_EQ(box->geometry().topLeft(), branch->rect.topLeft());
    EXPECT_GE(box->height(), branch->rect.height());
    EXPECT_LT(box->height(), wrapped);
    EXPECT_EQ(box->verticalScrollBar()->value(), 0);
}

TEST_F(MindView, RootEditBoxLeavesTheRootVisibleAroundIt) {
    views->initEditNode(root);
    // Inset by 5 on each side: the 130 x 50 root gets a box of 120 x 40.
    EXPECT_EQ(views->getTextEdit()->geometry(), root->rect.adjusted(5, 5, -5, -5));
    paint();
    // Unlike a branch, whose label is hidden during its edit, the root stays visible around the
    // smaller box.
    EXPECT_TRUE(shown(root));
    EXPECT_EQ(views->getMindNodeStatus(), MindNodeUIService::Editing);
}

TEST_F(MindView, DoubleClickEditsAndAPressFinishes) {
    MindNode* branch = add(root);
    click(branch->rect.center());
    doubleClick(branch->rect.center());
    EXPECT_EQ(views->getEditingNode(), branch);
    views->getTextEdit()->setPlainText("typed");
    // Empty canvas, away from the box: the press ends the edit and keeps the typed text instead of
    // dropping it.
    press(QPoint(20, 20));
    EXPECT_EQ(views->getEditingNode(), nullptr);
    EXPECT_TRUE(branch->text.contains("typed"));
}

TEST_F(MindView, NodeStyleFromTheFileStylesTheLabel) {
    MindNode* branch = add(root);
    branch->nodeStyle->fontSize = 0;
    branch->nodeStyle->bold = true;
    branch->nodeStyle->color = "#FF0000";
    views->setNodeTextStyle(branch, label(branch), false);
    // A size of 0 from the file falls back to 20 pixels.
    EXPECT_EQ(label(branch)->font().pixelSize(), 20);
    EXPECT_TRUE(label(branch)->font().bold());
    EXPECT_TRUE(label(branch)->styleSheet().contains("color: #FF0000;"));
    // The unselected border is transparent but just as wide as the selected one, so the text does
    // not shift when the selection changes.
    EXPECT_TRUE(label(branch)->styleSheet().contains("border:2px solid transparent"));
    views->setNodeTextStyle(branch, label(branch), true);
    EXPECT_TRUE(label(branch)->styleSheet().contains("border:2px solid #00C49F"));
}

TEST_F(MindView, ThemeSwitchClearsSelectionBorders) {
    MindNode* branch = add(root);
    click(branch->rect.center());
    EXPECT_TRUE(label(branch)->styleSheet().contains(ui.style.mindRootBorderColor));
    // The fake hands out a pointer to this style, so changing it in place is a theme switch; the
    // labels follow once updateTheme runs.
    ui.style.mindRootBorderColor = "#ECAD9B";
    ui.style.textColor = "#d5c2ba";
    views->updateTheme();
    EXPECT_FALSE(label(branch)->styleSheet().contains("#00C49F"));
    // The border is cleared, not recoloured: neither the old nor the new border colour may stay on
    // the label.
    EXPECT_TRUE(label(branch)->styleSheet().contains("border:2px solid transparent"));
    EXPECT_TRUE(label(branch)->styleSheet().contains("#d5c2ba"));
    EXPECT_TRUE(views->getTextEdit()->styleSheet().contains("#d5c2ba"));
}

TEST_F(MindView, WindowWithoutAThemeStillStylesTheNodes) {
    MindNode* branch = add(root);
    // From here getCurrentPageStyle returns null, so updating the theme and selecting a node must
    // both work without a style.
    ui.themeMissing = true;
    views->updateTheme();
    click(branch->rect.center());
    EXPECT_EQ(views->getSelectedNode(), branch);
    EXPECT_TRUE(label(branch)->styleSheet().contains("QLabel"));
}
