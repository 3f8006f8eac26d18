/*
 * Checks the plain data behind a mind map: the values that a node and its two style objects start
 * with, how a style decides it is still default, and who owns child nodes. Nodes are built
 * directly here, with no service around them, so nothing assigns an id or places them.
 */
#include "mindmap/model/LineStyle.h"
#include "mindmap/model/MindNode.h"
#include "mindmap/model/NodeStyle.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

TEST(MindNodeTest, NewNodeHasTheDocumentedDefaults) {
    MindNode node(7);
    EXPECT_EQ(node.parentId, 7);
    EXPECT_EQ(node.orientation, MindNode::Right);
    EXPECT_EQ(node.state, 2);
    EXPECT_TRUE(node.expand);
    // The constructor argument sets only the parent's id; the node's own id stays at the marker
    // -10 until newNode replaces it.
    EXPECT_EQ(node.id, MindNode::unSetIDValue);
    EXPECT_EQ(node.id, -10);
    EXPECT_EQ(node.number, -1);
    EXPECT_EQ(node.type, 1);
    EXPECT_EQ(node.children, nullptr);
    EXPECT_TRUE(node.rect.isNull());
    EXPECT_EQ(node.rect.width(), 0);
    EXPECT_EQ(node.rect.height(), 0);
    EXPECT_EQ(node.lineStyle->thickness, 4);
    EXPECT_EQ(node.lineStyle->type, 1);
    EXPECT_EQ(node.lineStyle->state, 1);
    EXPECT_TRUE(node.lineStyle->color.isEmpty());
    EXPECT_TRUE(node.nodeStyle->allDefault());
    EXPECT_EQ(node.nodeStyle->fontSize, 16);
}

TEST(MindNodeTest, AnyChangedFieldMakesAStyleNonDefault) {
    // Each change is applied to a fresh style, so a field that allDefault() did not compare would
    // fail under its own index.
    const std::vector<std::function<void(NodeStyle&)>> changes = {
        [](NodeStyle& s) { s.underline = true; },  [](NodeStyle& s) { s.bold = true; },
        [](NodeStyle& s) { s.italic = true; },     [](NodeStyle& s) { s.strikeOut = true; },
        [](NodeStyle& s) { s.fontSize = 20; },     [](NodeStyle& s) { s.typeface = "Serif"; },
        [](NodeStyle& s) { s.color = "#112233"; }, [](NodeStyle& s) { s.background = "#ffffff"; },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
        NodeStyle style;
        changes[i](style);
        EXPECT_FALSE(style.allDefault()) << "change " << i;
    }
    NodeStyle restored;
    // allDefault() has to look at current values: 16 to 30 and back to 16 counts as default again,
    // which a "was changed" flag would not give.
    restored.fontSize = 30;
    restored.fontSize = NodeStyle::DefaultFontSize;
    EXPECT_TRUE(restored.allDefault());
}

TEST(MindNodeTest, DeletingANodeLeavesItsChildrenAlive) {
    auto child = std::make_unique<MindNode>(1);
    {
        auto* parent = new MindNode(-1);
        // The list only borrows the child, which the unique_ptr owns. A destructor that freed
        // listed nodes would leave the write below on freed memory and free the child twice.
        parent->children = new QList<MindNode*>{child.get()};
        delete parent;
    }
    child->text = "still here";
    EXPECT_EQ(child->text, "still here");
}
