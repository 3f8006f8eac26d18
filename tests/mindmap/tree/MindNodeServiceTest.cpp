/*
 * Exercises the node tree without any view: ids, placement of new nodes, the lists per side, hit
 * testing and the handling of collapsed branches. A node gets its side and rectangle first and is
 * then handed to newNode, which links it to its parent through parentId, gives it an id if it has
 * none and enters it in the lists of its side. Later placements and hit tests read those lists, so
 * most tests build a small tree, change it and then compare lists or coordinates.
 */
#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/model/MindNode.h"
#include "mindmap/model/MindNodeArea.h"
#include "mindmap/tree/MindNodeService.h"

#include <QJsonDocument>
#include <QSet>

#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// A node tree with a new map's root of 130 x 50 whose top-left corner is (435, 275).
class NodeTree : public ::testing::Test {
protected:
    // The root's orientation and rectangle are set before the two init calls, the same order as
    // for an opened map, where the file fills the root first. The rectangle is the base for all
    // coordinates below: both corners are inclusive, so 435 to 564 is 130 wide.
    void SetUp() override {
        root = tree.getMindNodeRoot();
        root->orientation = MindNode::Root;
        root->state = 4;
        root->rect = QRect(QPoint(435, 275), QPoint(564, 324));
        tree.initMindNodeRoot();
        tree.initData(root);
    }

    // Places a child the way the node views do: side first, then the position.
    MindNode* add(MindNode* parent, int side) {
        // newNode finds the parent through this id, so the parent must already be registered and
        // have its final id.
        auto* node = new MindNode(parent->id);
        node->orientation = side;
        // Both coordinates are computed before newNode runs, so the node is not yet among the
        // siblings it is placed against. X depends on the side, which is why orientation is set
        // first.
        node->rect = QRect(tree.makeNewMindNodeX(node, parent), tree.makeNewMindNodeY(node, parent),
                           MindNodeArea::NodeDefaultWidth, MindNodeArea::NodeDefaultHeight);
        tree.newNode(node);
        return node;
    }

    MindNodeService tree{nullptr};
    // Borrowed from the tree, which creates its root on construction.
    MindNode* root = nullptr;
};

}  // namespace

TEST(MindNodeServiceTest, ConstructionGivesTheRootIdOne) {
    MindNodeService tree(nullptr);
    EXPECT_EQ(tree.getMindNodeRoot()->id, 1);
    EXPECT_EQ(tree.getMindNodeRoot()->parentId, -1);
    // The counter starts at 2 although only id 1 is in use, so the first new node gets 3.
    EXPECT_EQ(tree.getMaxNodeId(), 2);
    EXPECT_EQ(tree.getMindNodeByNodeId(1), tree.getMindNodeRoot());
    // At this stage the root is listed on the right only. After the calls in SetUp it can be hit
    // from both sides.
    EXPECT_EQ(tree.getRightAreaNodes(), QList<MindNode*>{tree.getMindNodeRoot()});
    EXPECT_TRUE(tree.getLeftAreaNodes().isEmpty());
}

TEST_F(NodeTree, FirstFourChildrenAlternateBelowAndAbove) {
    // With p = 275 the tops come out as 245, 294, 195 and 343. The second is the first one's
    // bottom plus 20 (274 + 20), the third is the topmost top minus 50 (245 - 50), and the fourth
    // is the second one's bottom plus 20 (323 + 20).
    const int p = root->rect.top();
    for (int side : {MindNode::Right, MindNode::Left}) {
        SCOPED_TRACE(side);
        MindNode* first = add(root, side);
        MindNode* second = add(root, side);
        MindNode* third = add(root, side);
        MindNode* fourth = add(root, side);
        EXPECT_EQ(first->rect.top(), p - 30);
        EXPECT_EQ(first->rect.bottom(), p - 1);
        EXPECT_EQ(second->rect.top(), p + 19);
        EXPECT_EQ(third->rect.top(), p - 80);
        EXPECT_EQ(fourth->rect.top(), p + 68);
        // The offsets differ because one is measured to the new node's near edge and the other to
        // its far edge. On the right the node starts at 564 + 121 = 685; on the left it starts at
        // 435 - 240 = 195 and ends at 314. Both leave 120 free pixels to the root.
        const int x = side == MindNode::Right ? root->rect.right() + 121 : root->rect.left() - 240;
        EXPECT_EQ(first->rect.left(), x);
    }
    // Each side's list is its own and sorted by top edge.
    EXPECT_EQ(tree.getRightRootMindNodes().size(), 4);
    EXPECT_EQ(tree.getLeftRootMindNodes().size(), 4);
    // The third child was added after two lower ones, so finding it in front shows the list is
    // ordered by position, not by insertion.
    EXPECT_EQ(tree.getRightRootMindNodes().first()->rect.top(), p - 80);
}

TEST_F(NodeTree, GapRuleTakesTheFirstGapWiderThanFifty) {
    // Two siblings with a given gap between them and the top expected for a new node placed at
    // that gap or, failing that, outside the pair.
    struct Case {
        int gap;
        int expectedTop;
    };
    // Siblings at tops 100 and (129 + gap): the gap is next top minus previous bottom.
    for (const Case& c : {Case{51, 149}, Case{50, 100 - 50}, Case{80, 149}}) {
        SCOPED_TRACE(c.gap);
        MindNode a(3), b(3);
        a.rect = QRect(0, 100, 120, 30);
        b.rect = QRect(0, 129 + c.gap, 120, 30);
        EXPECT_EQ(MindNodeService::findYSpaceStart(50, {&a, &b}), c.expectedTop);
    }
    // Three siblings without a gap: below the last.
    MindNode a(3), b(3), c(3);
    a.rect = QRect(0, 0, 120, 30);
    b.rect = QRect(0, 49, 120, 30);
    c.rect = QRect(0, 98, 120, 30);
    // The gaps here are only 20, and an odd number of siblings sends the new node below the last,
    // whose bottom is 98 + 29 = 127.
    EXPECT_EQ(MindNodeService::findYSpaceStart(50, {&a, &b, &c}), 127 + 20);
}

TEST_F(NodeTree, GrandchildrenFollowTheirParentsChildrenOnly) {
    MindNode* branch = add(root, MindNode::Right);
    MindNode* leaf = add(branch, MindNode::Right);
    EXPECT_EQ(leaf->rect.left(), branch->rect.right() + 121);
    // A first child is placed against its parent's top, whatever level the parent is on; from the
    // second child on, the siblings decide.
    EXPECT_EQ(leaf->rect.top(), branch->rect.top() - 30);
    MindNode* second = add(branch, MindNode::Right);
    EXPECT_EQ(second->rect.top(), leaf->rect.bottom() + 20);
    EXPECT_EQ(branch->children->size(), 2);
    // Only first-level nodes belong in this list. If the leaves were in it, they would shift the
    // placement of the root's next child.
    EXPECT_EQ(tree.getRightRootMindNodes(), QList<MindNode*>{branch});
}

TEST_F(NodeTree, PointHitBoxReachesTheHoverButtons) {
    MindNode* node = add(root, MindNode::Right);  // (685, 245) to (804, 274)
    const QRect r = node->rect;
    // A point to test and whether the node's enlarged hit box should contain it.
    struct Case {
        QPoint point;
        bool hit;
    };
    // The box runs from 10 before the left and top edges to 36 past the right and 11 past the
    // bottom, here (675, 235) to (840, 285). Each limit is tried on its last hit and on the first
    // pixel outside. The wide right margin keeps the node hovered while the pointer travels to the
    // buttons beside it.
    const std::vector<Case> cases = {
        {{r.right() + 36, r.bottom() + 11}, true}, {{r.right() + 37, r.center().y()}, false},
        {{r.center().x(), r.bottom() + 12}, false}, {{r.left() - 10, r.top() - 10}, true},
        {{r.left() - 11, r.center().y()}, false},  {{r.center().x(), r.top() - 11}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x() << "," << c.point.y());
        EXPECT_EQ(tree.findMindNodeByPoint(c.point, tree.sideOfPoint(c.point)).contains(node), c.hit);
    }
}

TEST_F(NodeTree, SideIsChosenByTheRootCentre) {
    // Centre x = (435 + 564) / 2 = 499.
    EXPECT_EQ(tree.sideOfPoint({499, 0}), MindNodeService::LeftSide);
    // The centre column itself counts as left, so right begins at 500.
    EXPECT_EQ(tree.sideOfPoint({500, 0}), MindNodeService::RightSide);
    MindNode* right = add(root, MindNode::Right);
    // A right-side node stretched over the centre is still only in the right list.
    right->rect = QRect(QPoint(450, 400), QPoint(700, 430));
    EXPECT_TRUE(tree.findMindNodeByPoint({480, 410}, tree.sideOfPoint({480, 410})).isEmpty());
    EXPECT_EQ(tree.findMindNodeByPoint({520, 410}, tree.sideOfPoint({520, 410})), QList<MindNode*>{right});
    // The root is found from both sides.
    EXPECT_TRUE(tree.findMindNodeByPoint({440, 300}, MindNodeService::LeftSide).contains(root));
    EXPECT_TRUE(tree.findMindNodeByPoint({560, 300}, MindNodeService::RightSide).contains(root));
}

TEST_F(NodeTree, CollapsedGrandparentHidesANode) {
    MindNode* branch = add(root, MindNode::Right);
    MindNode* middle = add(branch, MindNode::Right);
    MindNode* leaf = add(middle, MindNode::Right);
    const QPoint inside = leaf->rect.center();
    // The hidden state has to be looked up through the ancestors: the leaf's parent stays
    // expanded, and only the branch two levels up is collapsed below.
    EXPECT_EQ(tree.findMindNodeByPoint(inside, MindNodeService::RightSide), QList<MindNode*>{leaf});
    branch->expand = false;
    EXPECT_TRUE(tree.findMindNodeByPoint(inside, MindNodeService::RightSide).isEmpty());
}

TEST_F(NodeTree, RemovedBranchNoLongerCountsForPlacement) {
    MindNode* a = add(root, MindNode::Right);
    MindNode* b = add(root, MindNode::Right);
    add(root, MindNode::Left);
    add(root, MindNode::Left);
    tree.deleteNode(b);
    // deleteNode only unlinks the node and leaves freeing it to the caller. The check after this
    // compares the pointer value without following it.
    delete b;
    EXPECT_EQ(tree.getRightRootMindNodes(), QList<MindNode*>{a});
    EXPECT_FALSE(tree.getRightAreaNodes().contains(b));
    // One sibling left on the right: the next goes below it, whatever the left holds.
    MindNode* next = add(root, MindNode::Right);
    // The node a ends at 274, so the new one starts at 294. If b still counted as a second
    // sibling, the node would go above a, at 195.
    EXPECT_EQ(next->rect.top(), a->rect.bottom() + 20);
}

TEST_F(NodeTree, DeletingKeepsDescendantsRegisteredButOutOfTheHitList) {
    MindNode* branch = add(root, MindNode::Right);
    MindNode* leaf = add(branch, MindNode::Right);
    tree.deleteNode(branch);
    EXPECT_EQ(tree.getMindNodeByNodeId(branch->id), nullptr);
    // The leaf stays findable by id while its branch is detached, so the whole subtree can be
    // attached again without registering it anew.
    EXPECT_EQ(tree.getMindNodeByNodeId(leaf->id), leaf);
    EXPECT_FALSE(tree.getRightAreaNodes().contains(leaf));
    // Moved under another parent, it keeps its id.
    const qint64 id = branch->id;
    MindNode* other = add(root, MindNode::Right);
    branch->parentId = other->id;
    // An id that is already set is kept, and the descendants return to the area list together with
    // the branch.
    tree.newNode(branch);
    EXPECT_EQ(branch->id, id);
    EXPECT_TRUE(tree.getRightAreaNodes().contains(leaf));
}

TEST_F(NodeTree, ChangeAreaMovesABranchWithItsSubtree) {
    MindNode* branch = add(root, MindNode::Right);
    MindNode* leaf = add(branch, MindNode::Right);
    tree.changeArea(branch, MindNode::Left);
    EXPECT_TRUE(tree.getLeftAreaNodes().contains(branch));
    EXPECT_TRUE(tree.getLeftAreaNodes().contains(leaf));
    EXPECT_FALSE(tree.getRightAreaNodes().contains(leaf));
    // The first-level list has to follow the move as well as the area list, since the placement of
    // later siblings reads it.
    EXPECT_EQ(tree.getLeftRootMindNodes(), QList<MindNode*>{branch});
    EXPECT_TRUE(tree.getRightRootMindNodes().isEmpty());
}

TEST_F(NodeTree, CollapsedDescendantsComeBackOnlyThroughExpandedNodes) {
    MindNode* branch = add(root, MindNode::Right);
    MindNode* middle = add(branch, MindNode::Right);
    MindNode* leaf = add(middle, MindNode::Right);
    middle->expand = false;
    // Taking the branch out removes its visible descendants too. Adding it back walks down again
    // but stops below a collapsed node: middle is listed because its own parent is expanded, while
    // leaf is not.
    tree.deleteMindNodeFromArea(branch, MindNode::Right);
    EXPECT_FALSE(tree.getRightAreaNodes().contains(middle));
    tree.addMindNodeFromArea(branch, MindNode::Right);
    EXPECT_TRUE(tree.getRightAreaNodes().contains(middle));
    EXPECT_FALSE(tree.getRightAreaNodes().contains(leaf));
}

TEST(MindNodeServiceIds, NewMapStartsAtThreeOpenedMapAfterItsLargestId) {
    MindNodeService fresh(nullptr);
    auto* first = new MindNode(1);
    fresh.newNode(first);
    EXPECT_EQ(first->id, 3);

    MindNodeService opened(nullptr);
    // The parsed data is written into the root the service already owns, so the init calls that
    // follow see the ids from the file.
    MindNodeFileService::makeMindNode(
        QJsonDocument::fromJson(R"({"nd": 1, "o": 3, "s": 4, "c": [{"nd": 57}, {"nd": 12}]})").object(),
        opened.getMindNodeRoot());
    opened.initMindNodeRoot();
    opened.initData(opened.getMindNodeRoot());
    // The largest id, 57, is not the last one read. The next id must be one above the maximum, 58,
    // and not one above the final child's 12.
    for (MindNode* child : *opened.getMindNodeRoot()->children) opened.initData(child);
    auto* next = new MindNode(1);
    opened.newNode(next);
    EXPECT_EQ(next->id, 58);
}

TEST(MindNodeServiceIds, RepeatedAndMarkerIdsInAFileGetFreshOnes) {
    // A child repeating its parent's id would make walking up from it loop forever.
    MindNodeService opened(nullptr);
    MindNode* root = opened.getMindNodeRoot();
    MindNodeFileService::makeMindNode(
        QJsonDocument::fromJson(
            R"({"nd": 5, "o": 3, "s": 4, "c": [{"nd": 5, "expand": true, "c": [{"nd": 5}]}, {"nd": -1}, {"nd": 1}]})")
            .object(),
        root);
    opened.initMindNodeRoot();
    opened.initData(root);
    // Each node is registered before its children, because registration may replace its id and the
    // children must then point to the new one. It is a std::function so that the lambda can call
    // itself by reference.
    std::function<void(MindNode*)> registerAll = [&](MindNode* node) {
        if (!node->children) return;
        for (MindNode* child : *node->children) {
            opened.initData(child);
            registerAll(child);
        }
    };
    registerAll(root);
    // Seeded with the root's id, so a child that kept the repeated 5 fails at once.
    QSet<qint64> ids{root->id};
    MindNode* child = root->children->at(0);
    MindNode* grandchild = child->children->at(0);
    for (MindNode* node : {child, grandchild, root->children->at(1), root->children->at(2)}) {
        EXPECT_FALSE(ids.contains(node->id));
        ids.insert(node->id);
        EXPECT_EQ(opened.getMindNodeByNodeId(node->id), node);
    }
    EXPECT_EQ(grandchild->parentId, child->id);
    // The root was registered first and keeps the id 5; the later nodes that repeat it have to
    // give way.
    EXPECT_EQ(opened.getMindNodeByNodeId(5), root);
    // This check walks up through parentId, so it ends only if child and grandchild have ids of
    // their own.
    EXPECT_FALSE(opened.isHidden(grandchild));
    child->expand = false;
    EXPECT_TRUE(opened.isHidden(grandchild));
}
