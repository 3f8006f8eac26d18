/*
 * Drives the views with mouse events: selecting, dragging a node or the whole map, dropping a node
 * on a new parent, and resizing by the marks on a node's edges. A gesture is a press, moves and a
 * release, and the moves already change the rectangles while the release decides about the parent.
 * The tests compare rectangles, sides, parents and the tree's lists, and check that the labels
 * follow. Expected positions rest on the fixture's map, where the root's centre is at x 499.
 */
#include "MindViewFixture.h"

#include "mindmap/view/TextAreaSizeMarkService.h"

#include <functional>
#include <vector>

TEST_F(MindView, PressSelectsWithMarksRootWithout) {
    MindNode* branch = add(root);
    click(branch->rect.center());
    EXPECT_EQ(views->getSelectedNode(), branch);
    EXPECT_EQ(views->getSelectedNodes(), QList<MindNode*>{branch});
    EXPECT_FALSE(views->getSizeMark()->mark(TextAreaSizeMarkService::LeftMark)->isHidden());
    click(root->rect.center());
    EXPECT_EQ(views->getSelectedNode(), root);
    // The root can be selected but not resized, so the marks left over from the branch must go.
    EXPECT_TRUE(views->getSizeMark()->mark(TextAreaSizeMarkService::LeftMark)->isHidden());
    click(QPoint(5, 5));
    EXPECT_EQ(views->getSelectedNode(), nullptr);
    // Other buttons select nothing.
    press(branch->rect.center(), Qt::RightButton);
    EXPECT_EQ(views->getSelectedNode(), nullptr);
}

TEST_F(MindView, BranchDraggedAcrossTheCentreChangesSideWithItsSubtree) {
    MindNode* branch = add(root);   // right, left edge 685
    MindNode* leaf = add(branch);   // left edge 925
    const QString colour = branch->lineStyle->color;
    const QPoint grab = branch->rect.center();
    // The left edge goes from 685 to 285, so the branch passes the centre at 499 during the drag
    // and the whole subtree has to change side.
    drag(grab, grab - QPoint(400, 0));
    EXPECT_EQ(branch->orientation, MindNode::Left);
    EXPECT_EQ(leaf->orientation, MindNode::Left);
    EXPECT_EQ(branch->rect.left(), 285);
    // Mirrored: 240 pixels left of the branch instead of 240 right of it.
    EXPECT_EQ(leaf->rect.left(), branch->rect.left() - 240);
    EXPECT_EQ(label(leaf)->x(), leaf->rect.left());
    // A change of side is no change of parent, so the colour stays.
    EXPECT_EQ(branch->lineStyle->color, colour);
    EXPECT_TRUE(tree->getLeftRootMindNodes().contains(branch));
    EXPECT_TRUE(tree->getLeftAreaNodes().contains(leaf));
    // Leaving a node in its old area list would let the point search find it on the wrong side.
    EXPECT_FALSE(tree->getRightAreaNodes().contains(leaf));
    EXPECT_EQ(branch->parentId, root->id);  // dropped on nothing: stays where it is
}

TEST_F(MindView, DeeperNodeStopsAtTheCentre) {
    MindNode* branch = add(root);
    MindNode* leaf = add(branch);  // left edge 925
    click(leaf->rect.center());
    // Taken after the click, so that it covers the refused move alone.
    const int before = ui.needSave;
    press(leaf->rect.center());
    const QRect start = leaf->rect;
    move(leaf->rect.center() - QPoint(500, 0));  // left edge would be 425, left of 499
    // A move past the centre is refused as a whole, not cut short at the limit.
    EXPECT_EQ(leaf->rect, start);
    EXPECT_EQ(leaf->orientation, MindNode::Right);
    EXPECT_EQ(ui.needSave, before);
    // The next step measures from the last accepted position.
    move(leaf->rect.center() - QPoint(100, 0));
    // The refused pointer was at x 484. Measured from there, this move to x 884 would push the
    // node 400 to the right; measured from the accepted 984, it goes 100 to the left.
    EXPECT_EQ(leaf->rect.left(), start.left() - 100);
    release(leaf->rect.center());
}

TEST_F(MindView, DraggingTheRootMovesTheWholeMap) {
    MindNode* branch = add(root);
    MindNode* leaf = add(branch);
    click(branch->rect.center());
    // Collapsed on purpose: nodes out of sight must move along, or they would turn up in the old
    // place when expanded.
    views->retractNode();
    const QRect rootRect = root->rect, branchRect = branch->rect, leafRect = leaf->rect;
    drag(root->rect.center(), root->rect.center() + QPoint(30, -20));
    EXPECT_EQ(root->rect, rootRect.translated(30, -20));
    EXPECT_EQ(branch->rect, branchRect.translated(30, -20));
    EXPECT_EQ(leaf->rect, leafRect.translated(30, -20));
    EXPECT_EQ(label(leaf)->pos(), leafRect.translated(30, -20).topLeft());
}

TEST_F(MindView, DropReattachesAtTheDefaultSize) {
    MindNode* first = add(root);   // (685, 245)
    MindNode* second = add(root);  // (685, 294)
    MindNode* leaf = add(second);
    // Widened so that the return to the default size after the drop can be seen.
    second->rect.setWidth(200);
    const qint64 id = second->id;
    // The grab point x 744 equals the x of the first node's centre, so the drag runs straight up
    // and the release falls inside the first node.
    drag(second->rect.center() + QPoint(-40, 0), first->rect.center());
    EXPECT_EQ(second->parentId, first->id);
    EXPECT_EQ(second->id, id);
    // Where a new child would go: left 804 + 121 = 925, top 245 - 30 = 215. The place of the drop
    // itself does not matter.
    EXPECT_EQ(second->rect, QRect(first->rect.right() + 121, first->rect.top() - 30, 120, 30));
    EXPECT_EQ(second->lineStyle->color, first->lineStyle->color);
    EXPECT_EQ(second->lineStyle->thickness, 6);
    // Thickness falls with depth, 8, 6, 4, so the subtree must be restyled along with the moved
    // node.
    EXPECT_EQ(leaf->lineStyle->thickness, 4);
    EXPECT_EQ(leaf->rect.left(), second->rect.left() + 239);
    EXPECT_EQ(label(second)->geometry(), second->rect);
    // Children must still have a label after their parent has been moved to another branch.
    EXPECT_NE(label(leaf), nullptr);
    EXPECT_TRUE(tree->getRightRootMindNodes() == QList<MindNode*>{first});
    EXPECT_EQ(views->getSelectedNode(), nullptr);
}

TEST_F(MindView, DropOnItsOwnParentMakesItTheNewestChild) {
    MindNode* branch = add(root);
    MindNode* a = add(branch);
    MindNode* b = add(branch);
    drag(a->rect.center(), branch->rect.center());
    EXPECT_EQ(a->parentId, branch->id);
    // Still two: the node is taken out before it is added again, not listed twice.
    EXPECT_EQ(branch->children->size(), 2);
    EXPECT_EQ(a->rect.size(), QSize(120, 30));
    // Placed 20 below the last remaining child, which is now the other one.
    EXPECT_EQ(a->rect.top(), b->rect.bottom() + 20);
}

TEST_F(MindView, DropOnTheRootTakesTheCountersSide) {
    MindNode* a = add(root);  // right
    MindNode* b = add(root);  // right
    MindNode* c = add(root);  // left
    MindNode* leaf = add(a);
    (void)b;
    (void)c;
    // The release is at x 459, left of the centre at 499, yet the node ends up on the right: the
    // side comes from the counts of children and not from the drop point.
    drag(leaf->rect.center(), root->rect.center() + QPoint(-40, 0));
    EXPECT_EQ(leaf->parentId, root->id);
    EXPECT_EQ(leaf->orientation, MindNode::Right);  // R 2, L 1: the right may lead by two
    EXPECT_EQ(leaf->lineStyle->thickness, 8);
}

TEST_F(MindView, PlainClicksAndRefusedDropsLeaveTheTreeAlone) {
    MindNode* first = add(root);   // bottom 274
    MindNode* second = add(root);  // top 294
    MindNode* leaf = add(first);
    struct Case {
        const char* name;
        std::function<void()> act;
    };
    // The lambdas capture by reference, so rectangles are read when a case runs and not when this
    // list is built.
    const std::vector<Case> cases = {
        // Inside both hit boxes: the first node is pressed, the second lies under the release.
        {"click where the boxes overlap", [&] { click(QPoint(745, 285)); }},
        {"short drag", [&] { drag(QPoint(745, 285), QPoint(746, 286)); }},
        {"drag ending in the second's box but outside its rectangle",
         [&] { drag(first->rect.center(), QPoint(745, second->rect.top() - 4)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.act();
        EXPECT_EQ(first->parentId, root->id);
        EXPECT_EQ(second->parentId, root->id);
        EXPECT_EQ(leaf->parentId, first->id);
        // The third case really moves the node, so it is brought back before the next checks rely
        // on its position.
        drag(first->rect.center(), QPoint(745, 260));  // back in place
    }
    // A descendant lying under the dragged node is never a target.
    leaf->rect = first->rect.adjusted(0, 0, 0, 40);
    drag(first->rect.center(), first->rect.center() + QPoint(20, 0));
    EXPECT_EQ(first->parentId, root->id);
    EXPECT_EQ(leaf->parentId, first->id);
    // The same rule in a direct call: hanging a node below its own descendant would cut the branch
    // off from the root and close a loop.
    views->changeMindNodeParent(first, leaf);
    EXPECT_EQ(first->parentId, root->id);
    EXPECT_TRUE(root->children->contains(first));
}

TEST_F(MindView, MarksSitOnTheMiddleOfEachEdge) {
    TextAreaSizeMarkService marks(&canvas);
    marks.setMarkPosition(QRect(100, 200, 120, 30));
    // Marks start 3 pixels before the edge they sit on: 100 - 3 = 97 on the left and, as QRect's
    // right edge is inclusive, 219 - 3 = 216 on the right.
    EXPECT_EQ(marks.mark(TextAreaSizeMarkService::LeftMark)->pos(), QPoint(97, 213));
    EXPECT_EQ(marks.mark(TextAreaSizeMarkService::RightMark)->pos(), QPoint(216, 213));
    EXPECT_EQ(marks.mark(TextAreaSizeMarkService::TopMark)->pos(), QPoint(157, 197));
    EXPECT_EQ(marks.mark(TextAreaSizeMarkService::BottomMark)->pos(), QPoint(157, 226));
    EXPECT_EQ(marks.moveDirection(QPoint(97, 213)), TextAreaSizeMarkService::LeftMark);
    // This point is 5 pixels right of and below the mark's corner at (157, 226) and still hits it.
    EXPECT_EQ(marks.moveDirection(QPoint(162, 231)), TextAreaSizeMarkService::BottomMark);
    EXPECT_EQ(marks.moveDirection(QPoint(150, 215)), TextAreaSizeMarkService::None);
}

TEST_F(MindView, ResizeFromTheLeftMarkWidensOutsideNarrowsInsideAndStopsAtTheMinimum) {
    MindNode* branch = add(root);  // (685, 245) to (804, 274)
    click(branch->rect.center());
    const QPoint mark(684, 260);
    // Hovering without a button is what switches to Resizing; a press without it would start a
    // drag of the node.
    move(mark, Qt::NoButton);
    EXPECT_EQ(views->getMindNodeStatus(), MindNodeUIService::Resizing);
    EXPECT_EQ(ui.cursor, Qt::SizeHorCursor);
    press(mark);
    move(QPoint(664, 260));
    // The edge goes to the pointer's x itself. Shifting it by the 20 pixels moved would give 665,
    // because the press was one pixel outside the edge at 685.
    EXPECT_EQ(branch->rect, QRect(QPoint(664, 245), QPoint(804, 274)));
    move(QPoint(700, 260));
    EXPECT_EQ(branch->rect, QRect(QPoint(700, 245), QPoint(804, 274)));
    move(QPoint(900, 260));
    // The pointer is past the right edge, which stays at 804; the width stops at 30 instead of
    // turning negative.
    EXPECT_EQ(branch->rect.width(), 30);
    EXPECT_EQ(branch->rect.right(), 804);
    release(QPoint(900, 260));
    // Letting go after a resize must not be taken for a drop.
    EXPECT_EQ(branch->parentId, root->id);
    EXPECT_EQ(label(branch)->geometry(), branch->rect);
}

TEST_F(MindView, ResizeFromTheBottomMarkNeverGoesBelowTheMinimum) {
    MindNode* branch = add(root);
    click(branch->rect.center());
    const QPoint mark(branch->rect.left() + 60, branch->rect.bottom());
    move(mark, Qt::NoButton);
    // If the hover missed the mark, the press below would drag the node, so the test stops here.
    ASSERT_EQ(ui.cursor, Qt::SizeVerCursor);
    press(mark);
    move(mark + QPoint(0, 25));
    EXPECT_EQ(branch->rect.height(), 55);
    move(mark - QPoint(0, 200));
    // The pointer is far above the top edge; the height stops at 20 while the top stays at 245.
    EXPECT_EQ(branch->rect.height(), 20);
    EXPECT_EQ(branch->rect.top(), 245);
    release(mark);
}
