/*
 * Checks how a map's lines and labels are drawn. The geometry tests build bare nodes and compare
 * the points of one line with worked numbers. The view tests add nodes through the MindView
 * fixture, paint into an image, and then read label visibility, pixels or the tree's area lists,
 * often after collapsing or expanding the selected node. The last test builds its own tree from
 * JSON, because labels start out hidden after a map is opened.
 */
#include "MindViewFixture.h"

#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/view/NodeLineGeometry.h"

#include <QJsonDocument>
#include <QJsonObject>

TEST(NodeLineGeometryTest, CurveOfAFirstLevelNodeOnTheRight) {
    MindNode root(-1), node(1);
    root.orientation = MindNode::Root;
    root.rect = QRect(QPoint(235, 85), QPoint(364, 134));
    node.rect = QRect(QPoint(500, 100), QPoint(619, 129));
    node.lineStyle->thickness = 8;
    const NodeLineGeometry g = NodeLineGeometry::make(&node, &root);
    // The line starts at the root's centre: (235 + 364) / 2 = 299 and (85 + 134) / 2 = 109, both
    // rounded down. It ends at the node's left edge, below its bottom by the line's thickness: 129
    // + 8 = 137.
    EXPECT_EQ(g.start, QPoint(299, 109));
    EXPECT_EQ(g.end, QPoint(500, 137));
    // The horizontal distance is 500 - 299 = 201, and both control points sit 100 past the start,
    // at x 399. Their y overshoots by 5 at either end: 109 - 5 = 104 and 137 + 5 = 142.
    EXPECT_EQ(g.control1, QPoint(399, 104));
    EXPECT_EQ(g.control2, QPoint(399, 142));
    EXPECT_EQ(g.underlineFrom, QPoint(500, 137));
    EXPECT_EQ(g.underlineTo, QPoint(619, 137));
    // QPainterPath counts a move as one element and a cubic as three, so a single curve gives 4.
    EXPECT_EQ(g.curve().elementCount(), 4);
}

TEST(NodeLineGeometryTest, DeeperNodeOnTheLeftLeavesItsParentsUnderline) {
    MindNode parent(1), node(3);
    parent.orientation = MindNode::Left;
    parent.rect = QRect(195, 245, 120, 30);  // bottom 274
    parent.lineStyle->thickness = 8;
    node.orientation = MindNode::Left;
    node.rect = QRect(-45, 300, 120, 30);  // below the parent: right 74, bottom 329
    node.lineStyle->thickness = 6;
    const NodeLineGeometry g = NodeLineGeometry::make(&node, &parent);
    // Below the first level the line leaves from the outer end of the parent's underline: left
    // edge 195, y 274 + 8 = 282, using the parent's thickness. It reaches the child's inner edge,
    // right 74, at 329 + 6 = 335, using the child's own thickness.
    EXPECT_EQ(g.start, QPoint(195, 282));
    EXPECT_EQ(g.end, QPoint(74, 335));
    // d = 121 / 3 = 40, offset -60.
    EXPECT_EQ(g.control1, QPoint(135, 277));
    EXPECT_EQ(g.control2, QPoint(135, 340));
    // On the left side too the underline begins at the smaller x, so this is the end far from the
    // curve, which stops at 74.
    EXPECT_EQ(g.underlineFrom, QPoint(-45, 335));
}

TEST_F(MindView, PaintingShowsWhatIsDrawnAndNothingBelowACollapse) {
    MindNode* branch = add(root);
    MindNode* leaf = add(branch);
    MindNode* hidden = add(root);
    MindNode* belowHidden = add(hidden);
    // Set on the node directly, without a click or retractNode, so the paint must leave out this
    // node and its child from the stored state alone.
    hidden->state = 3;
    paint();
    EXPECT_TRUE(shown(root));
    EXPECT_TRUE(shown(branch));
    EXPECT_TRUE(shown(leaf));
    EXPECT_FALSE(shown(hidden));
    EXPECT_FALSE(shown(belowHidden));

    click(branch->rect.center());
    // retractNode acts on the selected node, so the click has to come first.
    views->retractNode();
    EXPECT_FALSE(shown(leaf));
    // A paint shows labels, so a second one is needed to prove that it does not bring the
    // collapsed leaf back.
    paint();
    EXPECT_TRUE(shown(branch));
    EXPECT_FALSE(shown(leaf));
}

TEST_F(MindView, PaintedLinesUseTheBranchColour) {
    MindNode* branch = add(root);
    QImage image(1000, 600, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        // The scope ends this painter before another opens on the same image; a paint device takes
        // one active painter at a time.
        QPainter painter(&image);
        views->paint(&painter);
    }
    const NodeLineGeometry g = NodeLineGeometry::make(branch, root);
    const QPoint middle((g.underlineFrom.x() + g.underlineTo.x()) / 2, g.underlineFrom.y());
    EXPECT_EQ(image.pixelColor(middle), QColor(branch->lineStyle->color));
    // A colour that is no colour name paints without trouble.
    branch->lineStyle->color = "not a colour";
    QPainter painter(&image);
    views->paint(&painter);
}

TEST_F(MindView, CollapsingTheRootHidesEverythingUntilExpanded) {
    MindNode* right = add(root);
    MindNode* rightLeaf = add(right);
    // An unnamed second node on the right. The first two children of the root go right, so without
    // it the next one would not land on the left.
    add(root);
    MindNode* left = add(root);
    paint();
    click(root->rect.center());
    views->retractNode();
    for (MindNode* node : {right, rightLeaf, left}) {
        EXPECT_FALSE(shown(node));
        // A hidden node must also be out of reach of the point search, or a click on blank canvas
        // could select it.
        EXPECT_TRUE(tree->findMindNodeByPoint(node->rect.center(), tree->sideOfPoint(node->rect.center())).isEmpty());
    }
    views->expandNode();
    for (MindNode* node : {right, rightLeaf, left}) {
        EXPECT_TRUE(shown(node));
        // value(0) gives a null pointer for an empty list, so a miss fails the comparison instead
        // of crashing the test.
        EXPECT_EQ(tree->findMindNodeByPoint(node->rect.center(), tree->sideOfPoint(node->rect.center())).value(0),
                  node);
    }
    // Expanding has to return a left node to the left list; being shown again does not prove that.
    EXPECT_TRUE(tree->getLeftAreaNodes().contains(left));
    EXPECT_FALSE(tree->getRightAreaNodes().contains(left));
}

TEST_F(MindView, NodeCollapsedInsideACollapsedBranchStaysCollapsed) {
    MindNode* branch = add(root);
    MindNode* middle = add(branch);
    MindNode* leaf = add(middle);
    paint();
    // The inner node is collapsed first. Expanding the outer one afterwards must stop at the inner
    // node's own expand flag and not open the whole subtree.
    click(middle->rect.center());
    views->retractNode();
    click(branch->rect.center());
    views->retractNode();
    views->expandNode();
    EXPECT_TRUE(shown(middle));
    EXPECT_FALSE(shown(leaf));
    EXPECT_FALSE(middle->expand);
    EXPECT_TRUE(tree->getRightAreaNodes().contains(middle));
    EXPECT_FALSE(tree->getRightAreaNodes().contains(leaf));
    paint();
    EXPECT_FALSE(shown(leaf));
    // Collapsing twice or expanding an expanded node changes nothing.
    const int before = ui.needSave;
    // The branch is still selected and already expanded, so the call must not count as a change
    // that needs saving.
    views->expandNode();
    EXPECT_EQ(ui.needSave, before);
}

TEST_F(MindView, APaintOfPartOfTheCanvasDrawsTheLinesThatCrossIt) {
    MindNode* branch = add(root);
    const NodeLineGeometry g = NodeLineGeometry::make(branch, root);
    const QPoint middle((g.underlineFrom.x() + g.underlineTo.x()) / 2, g.underlineFrom.y());
    // A part holding only a stretch of the underline, and a part away from every line.
    const QRect part(middle - QPoint(3, 3), QSize(6, 6));
    const QRect away(0, 0, 40, 40);
    for (const QRect& clip : {part, away}) {
        QImage image(1000, 600, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setClipRect(clip);
        views->paint(&painter);
        painter.end();
        EXPECT_EQ(image.pixelColor(middle), clip == part ? QColor(branch->lineStyle->color) : QColor(Qt::white));
    }
}

// An opened map's labels are hidden until a paint reaches them: a paint of
// part of the canvas shows those in it, their text laid out as it is shown,
// and leaves the others (most of a large map) for the paint that reaches them.
TEST(MindViewOpened, APaintShowsTheLabelsOfThePartItPaints) {
    FakeMindUI ui;
    QWidget canvas;
    canvas.resize(1000, 600);
    MindNodeService tree(nullptr);
    MindNodeFileService::makeMindNode(QJsonDocument::fromJson(R"({"nd": 1, "o": 3, "s": 4, "t": "Root",
        "x": 435, "y": 275, "w": 130, "h": 50,
        "c": [{"nd": 2, "o": 1, "s": 2, "x": 700, "y": 100, "w": 120, "h": 30,
               "t": "<html><body><p>near <img src=\"/secret-picture.png\"></p></body></html>"},
              {"nd": 3, "o": 1, "s": 2, "x": 700, "y": 500, "w": 120, "h": 30, "t": "far"}]})")
                                          .object(),
                                      tree.getMindNodeRoot());
    // Declared after the tree, window and canvas it points to, so it is destroyed before them.
    MindNodeUIService views(&tree, &ui, &canvas, "Sans");
    views.initALLMindNode(QSize(1000, 600), FileOperationStatus::OpenFile);

    QImage image(1000, 600, QImage::Format_ARGB32);
    {
        QPainter painter(&image);
        // Rows 0 to 199 hold the node at y 100 but not the one at y 500.
        painter.setClipRect(QRect(0, 0, 1000, 200));
        views.paint(&painter);
    }
    EXPECT_FALSE(views.getNodeLabel(2)->isHidden());
    EXPECT_TRUE(views.getNodeLabel(3)->isHidden());
    EXPECT_TRUE(views.getNodeLabel(2)->text().contains("near"));
    EXPECT_FALSE(views.getNodeLabel(2)->text().contains("secret-picture"));

    {
        QPainter painter(&image);
        // Rows 400 to 599 now reach the second node, whose label gets its text and alignment in
        // this paint.
        painter.setClipRect(QRect(0, 400, 1000, 200));
        views.paint(&painter);
    }
    EXPECT_FALSE(views.getNodeLabel(3)->isHidden());
    EXPECT_EQ(views.getNodeLabel(3)->text(), "far");
    EXPECT_TRUE(views.getNodeLabel(3)->alignment() & Qt::AlignHCenter);
}
