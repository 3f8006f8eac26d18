/*
 * Drives the view layer of a mind map as a user would, through clicks, drags, hovering and editor
 * commands, on a canvas of 1000 x 600. Commands act on the selected, hovered or edited node; the
 * tests then check that tree, labels, colours and the unsaved mark all agree. The tests on opened
 * maps build their own service and view from JSON, filling the root before initALLMindNode creates
 * the labels and registers the nodes.
 */
#include "MindViewFixture.h"

#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/view/MindTextEdit.h"

#include <QJsonDocument>

#include <algorithm>

TEST_F(MindView, NewMapRootIsCentredOnTheArea) {
    EXPECT_EQ(root->id, 1);
    EXPECT_EQ(root->text, "Main Mind");
    EXPECT_EQ(root->orientation, MindNode::Root);
    EXPECT_EQ(root->state, 4);
    // The rectangle is 130 x 50, so centring gives (1000 - 130) / 2 = 435 and (600 - 50) / 2 =
    // 275.
    EXPECT_EQ(root->rect, QRect(QPoint(435, 275), QPoint(564, 324)));
    ASSERT_NE(label(root), nullptr);
    EXPECT_TRUE(label(root)->isHidden());  // painting shows it
    EXPECT_EQ(label(root)->geometry(), root->rect);
    EXPECT_EQ(views->getRootTextLabel()->text(), "Main Mind");
}

TEST_F(MindView, SixBranchesTakeSidesAndColoursInTurn) {
    // The right side is taken until it leads by two, then a left branch cuts the lead to one. The
    // lead after each step is therefore 1, 2, 1, 2, 1, 2.
    const QList<int> sides = {MindNode::Right, MindNode::Right, MindNode::Left,
                              MindNode::Right, MindNode::Left,  MindNode::Right};
    // There are five colours; the sixth branch starts over with the first.
    const QStringList colours = {"#DD306C", "#BF58F6", "#FFC702", "#1BD6E7", "#37C45A", "#DD306C"};
    QList<MindNode*> branches;
    for (int i = 0; i < 6; ++i) {
        MindNode* branch = add(root);
        branches.append(branch);
        EXPECT_EQ(branch->orientation, sides[i]) << i;
        EXPECT_EQ(branch->lineStyle->color, colours[i]) << i;
        EXPECT_EQ(branch->lineStyle->thickness, 8) << i;
        EXPECT_EQ(branch->rect.size(), QSize(120, 30));
        EXPECT_NE(label(branch), nullptr);
    }
    EXPECT_EQ(branches[0]->id, 3);
    // Deeper levels: 6, 4, 2 and then 2 again, in the branch's colour.
    MindNode* node = branches[2];
    // Each level loses 2 from the branch's 8 until the floor of 2, so a deep line never
    // disappears.
    for (int width : {6, 4, 2, 2}) {
        node = add(node);
        EXPECT_EQ(node->lineStyle->thickness, width);
        EXPECT_EQ(node->lineStyle->color, "#FFC702");
        EXPECT_EQ(node->orientation, MindNode::Left);
    }
}

TEST_F(MindView, DeletingABranchKeepsTheSideOfTheNextOne) {
    MindNode* a = add(root);  // right
    add(root);                // right
    // The third branch would go left; deleting one lowers the counter that branch would raise.
    views->deleteMindNode(a);
    // The choice cannot come from counting the branches still present: with one on the right and
    // none on the left, the second branch of a new map goes right.
    EXPECT_EQ(add(root)->orientation, MindNode::Left);
}

TEST_F(MindView, TwoMapsChooseTheirSidesApart) {
    add(root);  // right
    add(root);  // right
    QWidget otherCanvas;
    otherCanvas.resize(1000, 600);
    MindNodeService otherTree(nullptr);
    // Both views share the same ui object but have separate trees and canvases, so a side counter
    // kept outside the view would show up here.
    MindNodeUIService otherViews(&otherTree, &ui, &otherCanvas, "Sans");
    otherViews.initALLMindNode(QSize(1000, 600), FileOperationStatus::NewFile);
    MindNode* otherRoot = otherTree.getMindNodeRoot();
    // The other map starts on the right although this one's right side leads by two.
    for (int side : {MindNode::Right, MindNode::Right, MindNode::Left}) {
        auto* node = new MindNode(otherRoot->id);
        otherViews.addMindNode(node, otherRoot);
        EXPECT_EQ(node->orientation, side);
    }
    // The first map goes on from its own lead of two: left brings it to one, so the next goes
    // right again.
    EXPECT_EQ(add(root)->orientation, MindNode::Left);
    EXPECT_EQ(add(root)->orientation, MindNode::Right);
}

TEST(MindViewOpened, OpenedMapContinuesTheColoursButNotTheSides) {
    FakeMindUI ui;
    QWidget canvas;
    {
        MindNodeService tree(nullptr);
        // All three children lie left of the root, and their ids end at 5.
        MindNodeFileService::makeMindNode(QJsonDocument::fromJson(R"({"nd": 1, "o": 3, "s": 4,
            "x": 435, "y": 275, "w": 130, "h": 50,
            "c": [{"nd": 3, "o": 1, "x": 195, "y": 245, "w": 120, "h": 30},
                  {"nd": 4, "o": 1, "x": 195, "y": 294, "w": 120, "h": 30},
                  {"nd": 5, "o": 1, "x": 195, "y": 195, "w": 120, "h": 30}]})")
                                              .object(),
                                          tree.getMindNodeRoot());
        MindNodeUIService views(&tree, &ui, &canvas, "Sans");
        views.initALLMindNode(QSize(1000, 600), FileOperationStatus::OpenFile);
        EXPECT_EQ(views.labelCount(), 4);
        auto* node = new MindNode(1);
        views.addMindNode(node, tree.getMindNodeRoot());
        // Three children have used up three colours, so the new branch gets the fourth. The side
        // counters start at zero instead, which sends it right, although the left side already
        // holds three branches.
        EXPECT_EQ(node->lineStyle->color, "#1BD6E7");
        EXPECT_EQ(node->orientation, MindNode::Right);
        EXPECT_EQ(node->id, 6);
    }
}

TEST(MindViewOpened, ManyRootChildrenAreSortedOncePerSide) {
    // 8,000 first-level nodes, alternating sides, each higher than the one before.
    QString children;
    const int count = 8000;
    for (int i = 0; i < count; ++i) {
        if (i > 0) children += ',';
        // Ids start at 2 because the root has 1. Tops fall by 40 per node, so each new node
        // belongs at the front of its list, the opposite of file order.
        children += QString(R"({"nd": %1, "o": %2, "x": 10, "y": %3, "w": 120, "h": 30})")
                        .arg(i + 2)
                        .arg(i % 2 == 0 ? MindNode::Left : MindNode::Right)
                        .arg(500000 - 40 * i);
    }
    FakeMindUI ui;
    QWidget canvas;
    MindNodeService tree(nullptr);
    MindNodeFileService::makeMindNode(
        QJsonDocument::fromJson(
            QString(R"({"nd": 1, "o": 3, "s": 4, "x": 435, "y": 275, "w": 130, "h": 50, "c": [%1]})").arg(children).toUtf8())
            .object(),
        tree.getMindNodeRoot());
    MindNodeUIService views(&tree, &ui, &canvas, "Sans");
    views.initALLMindNode(QSize(1000, 600), FileOperationStatus::OpenFile);
    // One sort for each side after loading. Sorting on every insertion would run thousands of
    // times for this map.
    EXPECT_EQ(tree.getRootListSorts(), 2);
    EXPECT_EQ(views.labelCount(), count + 1);
    for (const QList<MindNode*>* side : {&tree.getLeftRootMindNodes(), &tree.getRightRootMindNodes()}) {
        ASSERT_EQ(side->size(), count / 2);
        EXPECT_TRUE(std::is_sorted(side->begin(), side->end(), MindNodeService::sortMindNodeMan));
        // The topmost left node is i = 7998 with top 500000 - 319920 = 180080; on the right it is
        // i = 7999 with 180040. That is where the 2 and the 1 come from.
        EXPECT_EQ(side->front()->rect.top(), 500000 - 40 * (count - (side == &tree.getLeftRootMindNodes() ? 2 : 1)));
    }
    // The extra entry is the root, which is listed on both sides.
    EXPECT_EQ(tree.getLeftAreaNodes().size(), count / 2 + 1);
    EXPECT_EQ(tree.getRightAreaNodes().size(), count / 2 + 1);
}

// Coordinates and sizes at the int limits are clamped as the file is read, so
// placing, hit-testing and drawing around such nodes stays in range.
TEST(MindViewOpened, IntLimitCoordinatesAreClampedOnRead) {
    FakeMindUI ui;
    QWidget canvas;
    canvas.resize(1000, 600);
    MindNodeService tree(nullptr);
    MindNode* root = tree.getMindNodeRoot();
    MindNodeFileService::makeMindNode(QJsonDocument::fromJson(R"({"nd": 1, "o": 3, "s": 4,
        "x": 2147483647, "y": -2147483648, "w": 2147483647, "h": 2147483647, "l": {"tn": -2147483648},
        "c": [{"nd": 2, "o": 1, "x": -2147483648, "y": 2147483647, "w": -2147483648, "h": 2147483647,
               "l": {"tn": 2147483647}},
              {"nd": 3, "o": 2, "x": 2147483647, "y": 2147483647, "w": 2147483647, "h": -2147483648}]})")
                                          .object(),
                                      root);
    // Positions are limited to plus or minus 16777216, and sizes and line widths to 0 through
    // 1048576. Sums of a few such values stay well inside an int, so edges and distances cannot
    // overflow.
    const int far = 1 << 24;
    const int big = 1 << 20;
    EXPECT_EQ(root->rect, QRect(far, -far, big, big));
    EXPECT_EQ(root->lineStyle->thickness, 0);
    // A negative width becomes 0 rather than being mirrored, while the position keeps its sign.
    EXPECT_EQ(root->children->at(0)->rect, QRect(-far, far, 0, big));
    EXPECT_EQ(root->children->at(0)->lineStyle->thickness, big);
    EXPECT_EQ(root->children->at(1)->rect, QRect(far, far, big, 0));

    MindNodeUIService views(&tree, &ui, &canvas, "Sans");
    views.initALLMindNode(QSize(1000, 600), FileOperationStatus::OpenFile);
    // Placing a child next to each extreme node runs the offset arithmetic for both sides and for
    // the root.
    for (MindNode* parent : {root, root->children->at(0), root->children->at(1)}) {
        views.addMindNode(new MindNode(parent->id), parent);
    }
    // From here on nothing is compared. The calls only have to get through hovering, intersecting
    // and painting with extreme values, which is most telling in a build that checks for overflow.
    for (QPoint p : {QPoint(0, 0), root->rect.center(), root->children->at(0)->rect.topLeft(),
                     root->children->at(1)->rect.bottomRight()}) {
        QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        views.mouseMoveEvent(&e);
    }
    tree.findALLMindNodeIntersects(QRect(-far, -far, 2 * far, 2 * far));
    QImage image(1000, 600, QImage::Format_ARGB32);
    // Painting into an image needs no visible window. The painter is declared after the image, so
    // it is destroyed first, as Qt requires.
    QPainter painter(&image);
    views.paint(&painter);
}

TEST_F(MindView, DeletingANodeTakesItsSubtreeOffTheCanvas) {
    MindNode* branch = add(root);
    MindNode* leaf = add(branch);
    // The ids are copied before the delete, so the checks afterwards do not have to read the
    // removed nodes.
    const qint64 branchId = branch->id;
    const qint64 leafId = leaf->id;
    click(branch->rect.center());
    ASSERT_EQ(views->getSelectedNode(), branch);
    const int before = ui.needSave;
    views->deleteNode();
    // Labels are looked up by id, and the leaf's must go too, or it would stay on the canvas
    // without a node behind it.
    EXPECT_EQ(views->getNodeLabel(branchId), nullptr);
    EXPECT_EQ(views->getNodeLabel(leafId), nullptr);
    EXPECT_EQ(tree->getMindNodeByNodeId(branchId), nullptr);
    EXPECT_TRUE(root->children->isEmpty());
    EXPECT_EQ(views->getSelectedNode(), nullptr);
    EXPECT_GT(ui.needSave, before);
    // Only the root's label is left.
    EXPECT_EQ(views->labelCount(), 1);

    // The root is never deleted; the command still marks the map unsaved.
    click(root->rect.center());
    views->deleteNode();
    EXPECT_EQ(tree->getMindNodeByNodeId(1), root);
    EXPECT_NE(label(root), nullptr);
}

TEST_F(MindView, HoverButtonsAddAndDeleteTheHoveredNode) {
    MindNode* branch = add(root);
    // Moving with no button pressed is a hover, not a drag, and it neither selects nor edits the
    // node.
    move(branch->rect.center(), Qt::NoButton);
    EXPECT_EQ(views->getHoverNode(), branch);
    EXPECT_FALSE(views->getAddHoverButton()->isHidden());
    // Both buttons start 5 past the node's right edge, with the delete button 25 higher. That lies
    // inside the hit box, which reaches 36 past the edge, so the node stays hovered while the
    // pointer goes to a button.
    EXPECT_EQ(views->getAddHoverButton()->pos(), QPoint(branch->rect.right() + 5, branch->rect.bottom() - 10));
    EXPECT_EQ(views->getDeleteHoverButton()->pos(), QPoint(branch->rect.right() + 5, branch->rect.bottom() - 35));
    // Without its picture the button still shows what it does.
    EXPECT_FALSE(views->getAddHoverButton()->text().isEmpty() && views->getAddHoverButton()->icon().isNull());

    views->addMindNodeFromHover();
    ASSERT_NE(branch->children, nullptr);
    EXPECT_EQ(branch->children->size(), 1);
    // Adding by hover opens the editor on the new child with the whole default text selected, so
    // typing replaces it.
    EXPECT_EQ(views->getEditingNode(), branch->children->first());
    EXPECT_EQ(views->getTextEdit()->textCursor().selectedText(), "NewMind");

    // The hovered node is still the branch, not the child being edited, so this removes both while
    // the editor is open on the child.
    views->deleteMindNodeFromHover();
    EXPECT_EQ(views->getHoverNode(), nullptr);
    EXPECT_TRUE(root->children->isEmpty());
    // Moving away from a deleted node touches nothing freed.
    move(QPoint(10, 10), Qt::NoButton);
}

TEST_F(MindView, ColourWhileEditingOnlyColoursTheText) {
    MindNode* branch = add(root);
    MindNode* leaf = add(branch);
    click(branch->rect.center());
    // With one node selected and no editor open, the colour goes to its line and down through its
    // subtree.
    views->changeColor(QColor("#123456"));
    EXPECT_EQ(branch->lineStyle->color, "#123456");
    EXPECT_EQ(leaf->lineStyle->color, "#123456");

    views->enterEditNode();
    // With the editor open, the same command is sent to the text, and the line keeps the colour
    // set before.
    views->changeColor(QColor("#abcdef"));
    EXPECT_EQ(branch->lineStyle->color, "#123456");
    EXPECT_EQ(views->getTextEdit()->textColor(), QColor("#abcdef"));
}

TEST_F(MindView, RectangleSelectionColoursLinesOneByOne) {
    MindNode* a = add(root);
    MindNode* leaf = add(a);
    MindNode* b = add(root);
    // From right to left over both first-level nodes, starting outside every hit box.
    const QPoint start(a->rect.right() + 40, b->rect.bottom() + 5);
    // The end lies above and to the left of the start, so the rectangle has to be normalised
    // before it is tested against the nodes. It stops short of the leaf, which sits to the right
    // of the start.
    const QPoint end(a->rect.left() + 5, a->rect.top() - 5);
    drag(start, end);
    EXPECT_TRUE(views->getSelectedNodes().contains(a));
    EXPECT_TRUE(views->getSelectedNodes().contains(b));
    EXPECT_FALSE(views->getSelectedNodes().contains(leaf));
    EXPECT_TRUE(views->getMultiSelectRectangle()->isHidden());
    views->changeColor(QColor("#00ff00"));
    EXPECT_EQ(a->lineStyle->color, "#00ff00");
    EXPECT_EQ(b->lineStyle->color, "#00ff00");
    // A rectangle selection colours only the lines of the nodes in it. The leaf keeps the first
    // branch colour, inherited from its parent, unlike with a single selected node, whose subtree
    // follows.
    EXPECT_EQ(leaf->lineStyle->color, "#DD306C");
}

TEST_F(MindView, FontWhileEditingFormatsTheText) {
    const int before = ui.needSave;
    QFont bold;
    bold.setBold(true);
    views->changeFont(bold);
    // Changing the font marks the map unsaved exactly once, even before any branch exists or an
    // editor is open.
    EXPECT_EQ(ui.needSave, before + 1);

    MindNode* branch = add(root);
    views->initEditNode(branch);
    // The format applies to the selected characters, so the text is selected before the font is
    // changed and read back through the cursor.
    views->getTextEdit()->selectAll();
    views->changeFont(bold);
    EXPECT_EQ(views->getTextEdit()->textCursor().charFormat().fontWeight(), QFont::Bold);
}
