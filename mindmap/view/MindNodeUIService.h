#pragma once

#include "mindmap/model/FileOperationStatus.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QStringList>

class CanvasNodeText;
class MindNode;
class MindNodeLabel;
class MindNodeService;
class MindTextEdit;
class MindUIInterface;
class PageStyle;
class QColor;
class QFont;
class QLabel;
class QMouseEvent;
class QPainter;
class QPushButton;
class QRectF;
class QWidget;
class TextAreaSizeMarkService;

// The visible side of one open map: every node as a label on the canvas at the
// node's rectangle (its text painted by the canvas until the node needs its
// label widget: CanvasNodeText), the text editing in a box laid over a node, selection,
// dragging, resizing and re-attaching with the mouse, the node commands and the
// curves between the nodes. The node tree itself is kept by MindNodeService.
class MindNodeUIService : public QObject {
    Q_OBJECT
public:
    // What the service is doing.
    enum Status { Idle = 0, Editing = 1, SelectingRectangle = 2, Resizing = 3 };

    // The canvas is the parent of every label and widget made here; fontName is
    // the application's UI font family.
    MindNodeUIService(MindNodeService* service, MindUIInterface* ui, QWidget* canvas, const QString& fontName,
                      QObject* parent = nullptr);
    ~MindNodeUIService() override;

    // Labels every node of the map; a new map gets its root centred on the size.
    void initALLMindNode(QSize size, FileOperationStatus status);
    void initData(MindNode* node);
    void newNodeLabel(MindNode* node);
    void newNodeLabelRecursion(MindNode* node);
    void setNodeTextStyle(MindNode* node, QLabel* label, bool selected);
    QStringList getRootMindNodeStyle(bool selected);
    QLabel* updateLabel(qint64 id, bool visible, const QString& text);
    void updateTheme();

    // Editing a node's text.
    void initEditNode(MindNode* node);
    void enterEditNode();
    void finishEditNode() { editFinish(); }
    void cancelEditNode();
    void handleMindNodeStatus();
    bool eventFilter(QObject* watched, QEvent* event) override;

    // The canvas's mouse events.
    void mousePressEvent(QMouseEvent* e);
    void mouseMoveEvent(QMouseEvent* e);
    void mouseReleaseEvent(QMouseEvent* e);
    void mouseDoubleClickEvent(QMouseEvent* e);
    void selectedMindNode(QPoint p);
    void setMindNodeSelectStatus(bool selected);
    void moveMindNode(QPoint p);
    void moveMindNode(MindNode* node, int dx, int dy);
    void changeMindNodeSize(QPoint p);
    void changeMindNodeParent(MindNode* node, MindNode* parent);
    void changeMindNodePositionByParent(int oldLeft, MindNode* node);
    // The node takes its line from its parent, and so on down its subtree.
    void updateSubMindNodeLindStyle(MindNode* node, MindNode* parent);
    void updateNodeOperButtonPosition(MindNode* node);

    // Commands.
    void newNode();
    void addMindNode(MindNode* parent);
    void addMindNode(MindNode* node, MindNode* parent);
    void deleteNode();
    void deleteMindNode(MindNode* node);
    void deleteSubMindNodeLabel(MindNode* node);
    void expandNode();
    void retractNode();
    void setNodeLabelVisible(MindNode* node, bool visible);
    void changeColor(const QColor& color);
    void changeLineColor(MindNode* node, const QColor& color);
    void changeFont(const QFont& font);

    // Drawing: the curves and underlines and the texts of nodes without a
    // label widget; visited labels are shown.
    void paint(QPainter* painter);

    int getMindNodeStatus() const { return mindNodeStatus; }
    MindNode* getSelectedNode() const { return selectedNode; }
    const QList<MindNode*>& getSelectedNodes() const { return selectedNodes; }
    MindNode* getEditingNode() const { return editingNode; }
    MindNode* getHoverNode() const { return hoverNode; }
    // The node's label as it shows, its text laid out (made now for a node
    // whose text the canvas paints).
    QLabel* getNodeLabel(qint64 id);
    // The nodes with a label, made or painted by the canvas.
    int labelCount() const { return nodeLabels.size() + canvasTexts.size(); }
    QLabel* getRootTextLabel() const { return rootTextLabel; }
    MindTextEdit* getTextEdit() const { return textEdit; }
    TextAreaSizeMarkService* getSizeMark() const { return sizeMark; }
    QPushButton* getAddHoverButton() const { return addHoverButton; }
    QPushButton* getDeleteHoverButton() const { return deleteHoverButton; }
    QWidget* getMultiSelectRectangle() const { return multiSelectRectangle; }

public slots:
    void editFinish();
    void addMindNodeFromHover();
    void deleteMindNodeFromHover();

private:
    // Part is the part of the canvas being painted, null for all of it; the
    // texts the canvas paints are gathered to go over every line.
    void paintNode(MindNode* node, QPainter* painter, const QRectF* part, QList<MindNode*>* texts);
    void paintNodeLine(MindNode* node, QPainter* painter, const QRectF* part);
    void paintCanvasText(MindNode* node, QPainter* painter);
    // The node's label widget, made now when the canvas paints its text.
    MindNodeLabel* labelOf(MindNode* node);
    MindNodeLabel* makeLabel(MindNode* node);
    // The font (before what it inherits from the canvas) and text colour of a node's label.
    static QFont nodeFont(const MindNode* node);
    QString nodeTextColor(const MindNode* node) const;
    QList<MindNode*> nodesAt(QPoint p) const;
    MindNode* nodeAt(QPoint p) const;
    void cancelMindNodeSelected();
    void hoverMindNode(QPoint p);
    void updateMultiSelectRectangle();
    void setSizeCursor();
    void setHoverButtonsVisible(bool visible);
    QPushButton* makeHoverButton(const QString& picture, const QString& fallback);
    // Whether the root's next branch goes to the right: while the right leads by less than two.
    bool nextBranchGoesRight() const;
    // Lowers the branch counter that the next branch of the root would raise.
    void lowerBranchCounter();
    // True when the text, markup included, is narrower than the label.
    // The current theme, or a theme without colours when the window has none.
    const PageStyle& theme() const;

    QWidget* canvas;
    // Widgets made here are children of the canvas: they are only deleted while it lives.
    QPointer<QWidget> canvasGuard;
    QString fontName;
    int branchLineWidth = 8;
    int branchColorCount = 5;
    QStringList branchColors;
    // Branches of this map's root per side; they choose the side of the root's next child.
    int leftBranchCount = 0;
    int rightBranchCount = 0;
    int mindNodeStatus = Idle;
    MindNode* editingNode = nullptr;
    MindTextEdit* textEdit;
    QLabel* rootTextLabel = nullptr;
    QPushButton* addHoverButton;
    QPushButton* deleteHoverButton;
    QWidget* multiSelectRectangle;
    QMap<qint64, MindNodeLabel*> nodeLabels;
    // The nodes without a label widget; a node is in one of the two.
    QHash<qint64, CanvasNodeText*> canvasTexts;
    TextAreaSizeMarkService* sizeMark;
    int sizeDirection = 0;
    MindUIInterface* mindUI;
    MindNodeService* mindNodeService;
    bool mousePressed = false;
    // The pointer has moved a dragged node beyond the drag distance since the press.
    bool dragged = false;
    QPoint lastPoint{0, 0};
    QPoint selectStartPoint{-1, -1};
    QPoint selectEndPoint{-1, -1};
    MindNode* hoverNode = nullptr;
    MindNode* selectedNode = nullptr;
    QList<MindNode*> selectedNodes;
};
