#pragma once

#include "mindmap/model/MindNode.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSet>

class FileEntity;

// The node tree of one open map, apart from everything drawn: the root, every
// node by id, the hit-test list of each side of the root, the root's children
// per side, and the rules that place a new node. It owns every node it has
// registered and deletes them when it goes.
class MindNodeService : public QObject {
    Q_OBJECT
public:
    // The side argument of the point search: 1 selects the right side, any other value the left.
    enum MindSide : int { LeftSide = 0, RightSide = 1 };

    explicit MindNodeService(FileEntity* entity, QObject* parent = nullptr);
    ~MindNodeService() override;

    MindNode* getMindNodeRoot() const { return mindNodeRoot; }
    MindNode* getMindNodeByNodeId(qint64 id) const { return mindNodeMap.value(id, nullptr); }
    FileEntity* getFileEntity() const { return fileEntity; }

    // Registering the nodes of a map as it is opened: the root, every node
    // (initData, in any order), then finishInitData sorts each side's list of
    // first-level nodes once, so that an open takes time linear in the nodes.
    void initMindNodeRoot();
    void initData(MindNode* node);
    void finishInitData();

    // Changes of the tree; none of them deletes a node.
    void newNode(MindNode* node);
    void deleteNode(MindNode* node);
    void changeArea(MindNode* node, MindNode::NodeOrientation side);
    void deleteMindNodeFromArea(MindNode* node, MindNode::NodeOrientation side);
    void addMindNodeFromArea(MindNode* node, MindNode::NodeOrientation side);
    static void deleteSubNode(const MindNode* node, QList<MindNode*>* list);
    static void addSubNode(const MindNode* node, QList<MindNode*>* list);

    static bool sortMindNodeMan(const MindNode* a, const MindNode* b);
    static void sortMindNodes(QList<MindNode*>* list);
    void sortLeftRootMindNodes() { sortRootList(MindNode::Left); }
    void sortRightRootMindNodes() { sortRootList(MindNode::Right); }
    // How many times a side's list of first-level nodes was sorted.
    int getRootListSorts() const { return rootListSorts; }

    // Placement of a new node whose side is already set.
    int makeNewMindNodeX(const MindNode* node, const MindNode* parent) const;
    int makeNewMindNodeY(const MindNode* node, const MindNode* parent) const;
    static int findYSpaceStart(int need, const QList<MindNode*>& list);

    // The side of the root's centre on which a point lies.
    MindSide sideOfPoint(QPoint point) const;
    // Nodes whose box (the node and the hover buttons beside it) holds the point.
    const QList<MindNode*>& findMindNodeByPoint(QPoint point, MindSide side);
    const QList<MindNode*>& findMindNodeByPoint(QPoint point, const QList<MindNode*>& list);
    static void findMindNodeIntersects(QRect rect, const QList<MindNode*>& list, QList<MindNode*>* result);
    const QList<MindNode*>& findALLMindNodeIntersects(QRect rect);

    // True when a collapsed ancestor hides the node.
    bool isHidden(const MindNode* node) const;
    // True when node lies in the subtree of ancestor (itself included).
    bool isInSubtree(const MindNode* node, const MindNode* ancestor) const;

    qint64 getMaxNodeId() const { return maxNodeId; }
    const QList<MindNode*>& getLeftAreaNodes() const { return leftAreaNodes; }
    const QList<MindNode*>& getRightAreaNodes() const { return rightAreaNodes; }
    const QList<MindNode*>& getLeftRootMindNodes() const { return leftRootMindNodes; }
    const QList<MindNode*>& getRightRootMindNodes() const { return rightRootMindNodes; }

private:
    QList<MindNode*>& areaList(int side) { return side == MindNode::Left ? leftAreaNodes : rightAreaNodes; }
    QList<MindNode*>& rootList(int side) { return side == MindNode::Left ? leftRootMindNodes : rightRootMindNodes; }
    bool isFirstLevel(const MindNode* node) const { return node->parentId == mindNodeRoot->id; }
    void sortRootList(int side);

    FileEntity* fileEntity;
    qint64 maxNodeId = 1;
    MindNode* mindNodeRoot;
    QList<MindNode*> leftAreaNodes;
    QList<MindNode*> rightAreaNodes;
    QMap<qint64, MindNode*> mindNodeMap;
    QList<MindNode*> foundNodes;
    QList<MindNode*> leftRootMindNodes;
    QList<MindNode*> rightRootMindNodes;
    // Every node the tree owns, each once, also those the map forgot (removed
    // nodes' descendants, nodes whose id a file repeated).
    QSet<MindNode*> ownedNodes;
    int rootListSorts = 0;
};
