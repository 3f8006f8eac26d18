#pragma once

#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

class LineStyle;
class NodeStyle;

// One node of a mind map. The node tree owns every node of an open map; a node
// owns its two style records and its children list object, not the children.
class MindNode : public QObject {
    Q_OBJECT
public:
    // A fixed underlying type: a file may hold any number here.
    enum NodeOrientation : int { Left = 1, Right = 2, Root = 3 };

    static const qint64 unSetIDValue;

    explicit MindNode(qint64 parentId, QObject* parent = nullptr);
    ~MindNode() override;

    int orientation = Right;
    qint64 id = unSetIDValue;
    qint64 parentId;
    QString text;
    QRect rect;
    qint64 number = -1;
    int type = 1;
    QString content;
    QString note;
    LineStyle* lineStyle;
    // 2 an ordinary node, 4 the root; any other value is not drawn.
    int state = 2;
    NodeStyle* nodeStyle;
    bool expand = true;
    // Null until the first child arrives; may be empty.
    QList<MindNode*>* children = nullptr;
};
