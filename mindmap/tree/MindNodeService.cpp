/*
 * Keeps the node tree of one map together with the indexes over it: nodes by id, nodes by side of
 * the root, and first-level nodes by side. Loading registers nodes one at a time with initData and
 * ends with finishInitData; later edits go through newNode, deleteNode and changeArea, which must
 * keep tree and indexes in step. Parents are found by looking parentId up in the id map, not by
 * pointer. Searches fill the shared foundNodes, so a returned reference holds only until the next
 * search.
 */
#include "mindmap/tree/MindNodeService.h"

#include "mindmap/model/MindNodeArea.h"

#include <QDebug>

#include <algorithm>

namespace {

void appendOnce(QList<MindNode*>* list, MindNode* node) {
    if (!list->contains(node)) list->append(node);
}

}  // namespace

// The parent id -1 names no node, so a walk upward from any node ends at the root.
MindNodeService::MindNodeService(FileEntity* entity, QObject* parent)
    : QObject(parent), fileEntity(entity), mindNodeRoot(new MindNode(-1)) {
    mindNodeRoot->id = maxNodeId++;
    mindNodeMap.insert(mindNodeRoot->id, mindNodeRoot);
    ownedNodes.insert(mindNodeRoot);
    rightAreaNodes.append(mindNodeRoot);
}

MindNodeService::~MindNodeService() {
    // Nodes a file reader hung under the root count too, registered or not.
    QSet<MindNode*> nodes = ownedNodes;
    // Everything is collected before the first delete, because a node takes its children list with
    // it. The set makes sure that a node both owned and reachable is deleted once.
    QList<MindNode*> pending{mindNodeRoot};
    while (!pending.isEmpty()) {
        MindNode* node = pending.takeLast();
        nodes.insert(node);
        if (node->children) pending.append(*node->children);
    }
    qDeleteAll(nodes);
}

void MindNodeService::initMindNodeRoot() {
    // The root belongs to both sides, so a search on either can find it. The constructor has
    // already put it on the right, hence the check for duplicates.
    appendOnce(&leftAreaNodes, mindNodeRoot);
    appendOnce(&rightAreaNodes, mindNodeRoot);
}

// Registers this node only, so the caller must visit every node, parents first: a fresh id has to
// reach the children's parentId before they are looked at. With maxNodeId 7, a second node of id 3
// becomes 8, its children point to 8, and maxNodeId rises to 8.
void MindNodeService::initData(MindNode* node) {
    // A file may repeat ids or use the markers -1 (the root's parent) and -10
    // (no id yet); such a node gets a fresh id, so that every id names one node
    // and walking up from a node always ends at the root.
    if (node == mindNodeRoot) {
        // The root may come with an id of its own: drop the constructor's entry.
        for (const qint64 key : mindNodeMap.keys(node)) mindNodeMap.remove(key);
    } else {
        MindNode* holder = mindNodeMap.value(node->id, nullptr);
        if ((holder && holder != node) || node->id == -1 || node->id == MindNode::unSetIDValue) {
            node->id = maxNodeId + 1;
        }
    }
    if (node->children) {
        for (MindNode* child : *node->children) child->parentId = node->id;
    }
    if (node->id > maxNodeId) maxNodeId = node->id;
    // A node the tree does not own yet is in none of its lists: appending
    // needs no search through them.
    const bool registered = ownedNodes.contains(node);
    const auto add = [registered](QList<MindNode*>* list, MindNode* node) {
        if (registered) {
            appendOnce(list, node);
        } else {
            list->append(node);
        }
    };
    add(&areaList(node->orientation), node);
    if (node != mindNodeRoot && isFirstLevel(node)) add(&rootList(node->orientation), node);
    mindNodeMap.insert(node->id, node);
    ownedNodes.insert(node);
}

// initData appends first-level nodes in the order they come; sorting once per side here saves a
// sort per node.
void MindNodeService::finishInitData() {
    sortRootList(MindNode::Left);
    sortRootList(MindNode::Right);
}

void MindNodeService::sortRootList(int side) {
    sortMindNodes(&rootList(side));
    ++rootListSorts;
}

// Hangs a node under the parent its parentId names and lists its subtree on the same side. With an
// unknown parent nothing is registered and the node stays the caller's. A node that already has an
// id keeps it, as when it moves to a new parent. The rectangle should be set before, since
// siblings are sorted by top.
void MindNodeService::newNode(MindNode* node) {
    MindNode* parent = mindNodeMap.value(node->parentId, nullptr);
    if (!parent) return;
    if (!parent->children) parent->children = new QList<MindNode*>;
    if (node->id == MindNode::unSetIDValue) node->id = ++maxNodeId;
    appendOnce(parent->children, node);
    sortMindNodes(parent->children);
    mindNodeMap.insert(node->id, node);
    ownedNodes.insert(node);
    if (isFirstLevel(node)) {
        appendOnce(&rootList(node->orientation), node);
        sortRootList(node->orientation);
    }
    QList<MindNode*>& area = areaList(node->orientation);
    appendOnce(&area, node);
    addSubNode(node, &area);
}

// The root has no parent in the map, so it cannot be removed. Descendants leave the area list but
// stay in the id map and in ownedNodes; only the node itself is given up.
void MindNodeService::deleteNode(MindNode* node) {
    MindNode* parent = mindNodeMap.value(node->parentId, nullptr);
    if (!parent) return;
    if (parent->children) parent->children->removeAll(node);
    if (node->orientation == MindNode::Left || node->orientation == MindNode::Right) {
        QList<MindNode*>& area = areaList(node->orientation);
        area.removeAll(node);
        deleteSubNode(node, &area);
    }
    if (isFirstLevel(node)) rootList(node->orientation).removeAll(node);
    mindNodeMap.remove(node->id);
    // The caller deletes the node or registers it again under its new parent.
    ownedNodes.remove(node);
}

// Moves the node and its whole subtree between the area lists, and a first-level node between the
// root lists too. The orientation fields are not changed here.
void MindNodeService::changeArea(MindNode* node, MindNode::NodeOrientation side) {
    QList<MindNode*>& to = areaList(side);
    QList<MindNode*>& from = areaList(side == MindNode::Left ? MindNode::Right : MindNode::Left);
    from.removeAll(node);
    deleteSubNode(node, &from);
    appendOnce(&to, node);
    addSubNode(node, &to);
    if (isFirstLevel(node)) {
        rootList(side == MindNode::Left ? MindNode::Right : MindNode::Left).removeAll(node);
        appendOnce(&rootList(side), node);
        sortRootList(side);
    }
}

// Takes out the descendants only; the node itself stays listed.
void MindNodeService::deleteMindNodeFromArea(MindNode* node, MindNode::NodeOrientation side) {
    deleteSubNode(node, &areaList(side));
}

// Lists descendants down to the collapsed ones: a collapsed child is added, but nothing below it.
// The expand flag of the starting node is not consulted.
void MindNodeService::addMindNodeFromArea(MindNode* node, MindNode::NodeOrientation side) {
    if (!node->children) return;
    for (MindNode* child : *node->children) {
        appendOnce(&areaList(node == mindNodeRoot ? child->orientation : side), child);
        if (child->expand) addMindNodeFromArea(child, side);
    }
}

// Walks the whole subtree whatever the expand flags say, so collapsed branches leave no stale
// entries behind.
void MindNodeService::deleteSubNode(const MindNode* node, QList<MindNode*>* list) {
    if (!node->children) return;
    for (MindNode* child : *node->children) {
        list->removeAll(child);
        deleteSubNode(child, list);
    }
}

void MindNodeService::addSubNode(const MindNode* node, QList<MindNode*>* list) {
    if (!node->children) return;
    for (MindNode* child : *node->children) {
        appendOnce(list, child);
        addSubNode(child, list);
    }
}

bool MindNodeService::sortMindNodeMan(const MindNode* a, const MindNode* b) {
    return a->rect.top() < b->rect.top();
}

void MindNodeService::sortMindNodes(QList<MindNode*>* list) {
    // Stable, so nodes with the same top keep their order from one sort to the next.
    std::stable_sort(list->begin(), list->end(), sortMindNodeMan);
}

// A parent from x 500 to 599 puts a left child at 500 - 120 - 120 = 260 and a right one at 599 +
// 120 + 1 = 720. The extra 1 is there because QRect::right() is the last pixel inside.
int MindNodeService::makeNewMindNodeX(const MindNode* node, const MindNode* parent) const {
    switch (node->orientation) {
    case MindNode::Left:
        return parent->rect.left() - MindNodeArea::LeftRightNodeSpace - MindNodeArea::NodeDefaultWidth;
    case MindNode::Right:
        return parent->rect.right() + MindNodeArea::LeftRightNodeSpace + 1;
    default:
        return 0;
    }
}

int MindNodeService::makeNewMindNodeY(const MindNode* node, const MindNode* parent) const {
    if (!node || !parent) return 0;
    const QList<MindNode*>* siblings = nullptr;
    // Children of the root are compared only with those on their own side, as the two columns do
    // not collide.
    if (parent == mindNodeRoot) {
        if (node->orientation == MindNode::Left) {
            siblings = &leftRootMindNodes;
        } else if (node->orientation == MindNode::Right) {
            siblings = &rightRootMindNodes;
        } else {
            return 0;
        }
    } else {
        siblings = parent->children;
    }
    int y = 0;
    if (!siblings || siblings->isEmpty()) {
        y = parent->rect.top() - MindNodeArea::firstNodeVertical;
    } else {
        y = findYSpaceStart(MindNodeArea::NodeVerticalSpace + MindNodeArea::NodeDefaultHeight, *siblings);
    }
    if (y > 4000 || y < -1000) qDebug() << "";
    return y;
}

// Needs a list that is not empty and is sorted by top. The first gap above need wins: with need
// 50, a bottom of 129 and a next top of 200 leave 71, so the result is 149. Without a gap, an odd
// count goes below the last node and an even one above the first, so new nodes alternate around
// the parent.
int MindNodeService::findYSpaceStart(int need, const QList<MindNode*>& list) {
    const int n = list.size();
    for (int i = 0; i + 1 < n; ++i) {
        if (list[i + 1]->rect.top() - list[i]->rect.bottom() > need) {
            return list[i]->rect.bottom() + MindNodeArea::NodeVerticalSpace;
        }
    }
    if (n % 2 == 1) return list[n - 1]->rect.bottom() + MindNodeArea::NodeVerticalSpace;
    return list[0]->rect.top() - need;
}

// The centre column itself counts as left.
MindNodeService::MindSide MindNodeService::sideOfPoint(QPoint point) const {
    const int centre = (mindNodeRoot->rect.left() + mindNodeRoot->rect.right()) / 2;
    return point.x() > centre ? RightSide : LeftSide;
}

const QList<MindNode*>& MindNodeService::findMindNodeByPoint(QPoint point, MindSide side) {
    return findMindNodeByPoint(point, side == RightSide ? rightAreaNodes : leftAreaNodes);
}

const QList<MindNode*>& MindNodeService::findMindNodeByPoint(QPoint point, const QList<MindNode*>& list) {
    // A copy: the list may be foundNodes itself.
    const QList<MindNode*> candidates = list;
    foundNodes.clear();
    for (MindNode* node : candidates) {
        if (isHidden(node)) continue;
        const QRect& r = node->rect;
        // The hit area is wider than the node, most of all on the right: a node over x 100 to 199
        // and y 50 to 79 is hit from x 90 to 235 and y 40 to 90.
        if (r.left() - 10 <= point.x() && point.x() <= r.right() + 36 && r.top() - 10 <= point.y() &&
            point.y() <= r.bottom() + 11) {
            foundNodes.append(node);
        }
    }
    return foundNodes;
}

// Appends without clearing, so the caller can gather several lists into one result. Unlike the
// point search, it does not skip nodes under a collapsed ancestor.
void MindNodeService::findMindNodeIntersects(QRect rect, const QList<MindNode*>& list, QList<MindNode*>* result) {
    for (MindNode* node : list) {
        if (node->rect.intersects(rect)) result->append(node);
    }
}

const QList<MindNode*>& MindNodeService::findALLMindNodeIntersects(QRect rect) {
    foundNodes.clear();
    findMindNodeIntersects(rect, rightAreaNodes, &foundNodes);
    findMindNodeIntersects(rect, leftAreaNodes, &foundNodes);
    return foundNodes;
}

// Looks at ancestors only: a collapsed node is itself still visible.
bool MindNodeService::isHidden(const MindNode* node) const {
    // Bounded by the number of nodes, so a broken parent chain cannot loop.
    int steps = mindNodeMap.size();
    const MindNode* ancestor = mindNodeMap.value(node->parentId, nullptr);
    while (ancestor && ancestor != node && steps-- > 0) {
        if (!ancestor->expand) return true;
        ancestor = mindNodeMap.value(ancestor->parentId, nullptr);
    }
    return false;
}

// A node counts as part of its own subtree, and a null node gives false. The step limit ends the
// walk even if parent ids form a loop.
bool MindNodeService::isInSubtree(const MindNode* node, const MindNode* ancestor) const {
    int steps = mindNodeMap.size() + 1;
    while (node && steps-- > 0) {
        if (node == ancestor) return true;
        node = mindNodeMap.value(node->parentId, nullptr);
    }
    return false;
}
