/*
 * Gives each node style records of its own at construction, so a new node can be styled or saved
 * at once.
 */
#include "mindmap/model/MindNode.h"

#include "mindmap/model/LineStyle.h"
#include "mindmap/model/NodeStyle.h"

const qint64 MindNode::unSetIDValue = -10;

MindNode::MindNode(qint64 parentId, QObject* parent)
    : QObject(parent), parentId(parentId), lineStyle(new LineStyle), nodeStyle(new NodeStyle) {}

MindNode::~MindNode() {
    delete lineStyle;
    delete nodeStyle;
    delete children;
}
