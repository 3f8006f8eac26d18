/*
 * Turns mouse, keyboard and command input on the mind map canvas into changes of the node tree,
 * and paints the tree. MindNodeService keeps the nodes and finds them; here a node's text is held
 * under its id either as a label widget in nodeLabels or as a lighter CanvasNodeText in
 * canvasTexts, and labelOf turns the second into the first on demand. A press selects, the moves
 * after it drag, resize or stretch a selection rectangle, and the release sorts the siblings and
 * may re-attach the node. One textEdit serves all editing, so a press or a new node first finishes
 * an open edit.
 */
#include "mindmap/view/MindNodeUIService.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/theme/PageStyle.h"
#include "mindmap/model/LineStyle.h"
#include "mindmap/model/MindNode.h"
#include "mindmap/model/MindNodeArea.h"
#include "mindmap/model/NodeStyle.h"
#include "mindmap/tree/MindNodeService.h"
#include "mindmap/view/CanvasNodeText.h"
#include "mindmap/view/MindNodeLabel.h"
#include "mindmap/view/MindTextEdit.h"
#include "mindmap/view/MindUIInterface.h"
#include "mindmap/view/NodeLineGeometry.h"
#include "mindmap/view/TextAreaSizeMarkService.h"

#include <QApplication>
#include <QColor>
#include <QDebug>
#include <QFont>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

const int HoverButtonSize = 20;

}  // namespace

MindNodeUIService::MindNodeUIService(MindNodeService* service, MindUIInterface* ui, QWidget* canvas,
                                     const QString& fontName, QObject* parent)
    : QObject(parent),
      canvas(canvas),
      canvasGuard(canvas),
      fontName(fontName),
      mindUI(ui),
      mindNodeService(service) {
    multiSelectRectangle = new QWidget(canvas);
    sizeMark = new TextAreaSizeMarkService(canvas);

    textEdit = new MindTextEdit(canvas);
    textEdit->hide();
    textEdit->setAcceptRichText(true);
    textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textEdit->setMouseTracking(true);
    // The filter sees Return before the edit box does, so the key can end the edit instead of
    // breaking the line.
    textEdit->installEventFilter(this);

    addHoverButton = makeHoverButton(":/mind/mind/addNodeHover_l.png", "+");
    deleteHoverButton = makeHoverButton(":/mind/mind/deleteNodeHover_l.png", QString(QChar(0x2212)));
    connect(addHoverButton, &QPushButton::clicked, this, &MindNodeUIService::addMindNodeFromHover);
    connect(deleteHoverButton, &QPushButton::clicked, this, &MindNodeUIService::deleteMindNodeFromHover);

    multiSelectRectangle->hide();
    multiSelectRectangle->setStyleSheet("QWidget {  background:transparent; border:2px dashed grey; }");
    sizeMark->setMarkStyleSheet("border:1px solid black; background:#FFFFFF;");

    branchColors = QStringList{"#DD306C", "#BF58F6", "#FFC702", "#1BD6E7", "#37C45A"};
    // Comes after textEdit is made, since it styles that widget. No label exists yet, so nothing
    // else is restyled here.
    updateTheme();
}

MindNodeUIService::~MindNodeUIService() {
    // These widgets are children of the canvas, and Qt deletes children with their parent. They
    // may be deleted here only while the canvas still exists; otherwise they would be deleted
    // twice. The hover buttons are left to the canvas in both cases.
    if (canvasGuard) {
        delete multiSelectRectangle;
        delete textEdit;
        qDeleteAll(nodeLabels);
    }
    // These are not widgets and have no parent, so they are deleted whether or not the canvas is
    // still there.
    qDeleteAll(canvasTexts);
    delete sizeMark;
}

QPushButton* MindNodeUIService::makeHoverButton(const QString& picture, const QString& fallback) {
    auto* button = new QPushButton(canvas);
    button->setFixedSize(HoverButtonSize, HoverButtonSize);
    button->setFlat(true);
    const QPixmap pixmap = PixmapService::makeScaledPixmap(picture);
    // Without its picture the button still says what it does.
    if (pixmap.isNull()) {
        button->setText(fallback);
    } else {
        button->setIcon(QIcon(pixmap));
        button->setIconSize(pixmap.size());
    }
    button->hide();
    return button;
}

// --- Set-up, labels and styles -------------------------------------------------

const PageStyle& MindNodeUIService::theme() const {
    // One shared empty style stands in while no page style is set. Callers can then hold a
    // reference without testing for null.
    static const PageStyle none;
    const PageStyle* current = mindUI->getCurrentPageStyle();
    return current ? *current : none;
}

void MindNodeUIService::initALLMindNode(QSize size, FileOperationStatus status) {
    MindNode* root = mindNodeService->getMindNodeRoot();
    if (status == FileOperationStatus::NewFile) {
        root->id = 1;
        root->parentId = -1;
        root->text = "Main Mind";
        root->orientation = MindNode::Root;
        root->state = 4;
        const int cx = size.width() / 2;
        const int cy = size.height() / 2;
        // QRect takes both corners as part of the rectangle, hence the 65 and 64. On an 800 by 600
        // canvas the root runs from x 335 to 464 and from y 275 to 324, which is 130 by 50 around
        // the centre.
        root->rect = QRect(QPoint(cx - 65, cy - 25), QPoint(cx + 64, cy + 24));
        mindNodeService->initMindNodeRoot();
        mindNodeService->initData(root);
        newNodeLabel(root);
        return;
    }
    mindNodeService->initMindNodeRoot();
    mindNodeService->initData(root);
    newNodeLabel(root);
    initData(root);
    // Has to follow the whole walk: the first-level lists are sorted once here, not at each node
    // that initData registers.
    mindNodeService->finishInitData();
}

void MindNodeUIService::initData(MindNode* node) {
    if (!node->children) return;
    for (MindNode* child : *node->children) {
        mindNodeService->initData(child);
        newNodeLabel(child);
        initData(child);
    }
}

// Gives a node its starting form. The root gets its widget at once, because it shows its text in a
// second label inside the first. Any other node loses a widget it had and falls back to a canvas
// text marked as not shown, which the next paint that reaches it marks as shown. Re-attached nodes
// pass through here too, so they lose a selected border along with the old widget.
void MindNodeUIService::newNodeLabel(MindNode* node) {
    if (node == mindNodeService->getMindNodeRoot()) {
        makeLabel(node);
        return;
    }
    // Until something needs the node's widget, the canvas paints its text.
    delete nodeLabels.take(node->id);
    if (!canvasTexts.contains(node->id)) canvasTexts.insert(node->id, new CanvasNodeText);
    canvasTexts.value(node->id)->shown = false;
}

// Returns the node's widget, making it from the canvas text if need be, or null for a node that
// has neither. Calling it costs a widget, so code that only has to move, hide or show what already
// exists looks in nodeLabels directly; walking a large subtree with labelOf would create a widget
// for each node in it.
MindNodeLabel* MindNodeUIService::labelOf(MindNode* node) {
    if (MindNodeLabel* label = nodeLabels.value(node->id, nullptr)) return label;
    return canvasTexts.contains(node->id) ? makeLabel(node) : nullptr;
}

MindNodeLabel* MindNodeUIService::makeLabel(MindNode* node) {
    // A node painted on the canvas keeps whether its label would show.
    CanvasNodeText* drawn = canvasTexts.take(node->id);
    const bool visible = drawn && drawn->shown;
    delete drawn;
    auto* label = new MindNodeLabel(canvas);
    label->hide();
    // Mouse events must pass through to the canvas, where presses and moves are matched to nodes
    // by position.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font;
    font.setFamily(fontName);
    label->setFont(font);
    if (node == mindNodeService->getMindNodeRoot()) {
        const QStringList styles = getRootMindNodeStyle(false);
        label->setStyleSheet(styles[0]);
        auto* layout = new QVBoxLayout(label);
        layout->setContentsMargins(2, 2, 2, 2);
        rootTextLabel = new QLabel(label);
        // Leaves two pixels free on each side for the outer label's border: a root of 130 by 50
        // gets an inner label of 126 by 46.
        rootTextLabel->setGeometry(QRect(QPoint(2, 2), QPoint(node->rect.width() - 3, node->rect.height() - 3)));
        layout->addWidget(rootTextLabel);
        rootTextLabel->setStyleSheet(styles[1]);
        QFont rootFont;
        rootFont.setFamily(fontName);
        rootFont.setWeight(QFont::Bold);
        rootFont.setPixelSize(15);
        rootTextLabel->setFont(rootFont);
    } else {
        setNodeTextStyle(node, label, false);
    }
    label->move(node->rect.topLeft());
    label->setFixedSize(node->rect.size());
    delete nodeLabels.value(node->id, nullptr);
    // The label must be in nodeLabels before updateLabel looks it up. The canvas text was taken
    // out above, so without this entry labelOf would find neither form and the new label would
    // stay without its text.
    nodeLabels.insert(node->id, label);
    updateLabel(node->id, visible, node->text);
    return label;
}

void MindNodeUIService::newNodeLabelRecursion(MindNode* node) {
    newNodeLabel(node);
    if (!node->children) return;
    for (MindNode* child : *node->children) newNodeLabelRecursion(child);
}

// The font of a node's text, used for both the widget and the canvas text so that the two look
// alike. A pixel size has to be above zero, so a style without one gets 20. An empty typeface
// leaves the family unset, and it is then filled in from the font the text is shown in.
QFont MindNodeUIService::nodeFont(const MindNode* node) {
    const NodeStyle* style = node->nodeStyle;
    QFont font;
    font.setPixelSize(style->fontSize > 0 ? style->fontSize : 20);
    if (!style->typeface.isEmpty()) font.setFamily(style->typeface);
    font.setWeight(style->bold ? QFont::Bold : QFont::Normal);
    font.setItalic(style->italic);
    font.setUnderline(style->underline);
    font.setStrikeOut(style->strikeOut);
    return font;
}

QString MindNodeUIService::nodeTextColor(const MindNode* node) const {
    const QString& own = node->nodeStyle->color;
    return own.isEmpty() ? theme().textColor : own;
}

void MindNodeUIService::setNodeTextStyle(MindNode* node, QLabel* label, bool selected) {
    const PageStyle& palette = theme();
    const QString textColor = nodeTextColor(node);
    label->setFont(nodeFont(node));
    if (node == mindNodeService->getMindNodeRoot()) {
        const QStringList styles = getRootMindNodeStyle(selected);
        label->setStyleSheet(styles[0]);
        if (rootTextLabel) rootTextLabel->setStyleSheet(styles[1]);
        return;
    }
    // An unselected node keeps a border of the same width, only transparent. Selecting it
    // therefore changes a colour and does not shift or rewrap the text.
    const QString border = selected ? palette.mindRootBorderColor : QString("transparent");
    label->setStyleSheet(" QLabel { border-radius: 4px; border:" + QString::number(MindNodeLabel::BorderWidth) +
                         "px solid " + border +
                         ";  background:  transparent; " + " color: " + textColor + ";" + " } ");
}

// Returns the sheet of the outer label first and that of the inner text label second; callers
// index them as 0 and 1. A sheet on the outer label also reaches the labels inside it, so the
// inner sheet sets background, radius and border again for itself.
QStringList MindNodeUIService::getRootMindNodeStyle(bool selected) {
    const PageStyle& palette = theme();
    const QString& own = mindNodeService->getMindNodeRoot()->nodeStyle->color;
    const QString textColor = own.isEmpty() ? palette.mindRootTextColor : own;
    const QString outer = selected ? "QLabel { background:transparent; border-radius: 8px; border:2px solid " +
                                         palette.mindRootBorderColor + "; }"
                                   : QString("QLabel { background:transparent; border-radius: 8px; border:2px "
                                             "solid transparent; }");
    const QString inner = "QLabel { background:" + palette.mindRootBackgroundColor + ";  color: " + textColor +
                          "; border-radius: 5px; border:0px solid " + palette.panelBackgroundColor + ";   }";
    return {outer, inner};
}

// For callers that read the label's text or alignment: a text still waiting is laid out first, as
// otherwise they would get the previous one. The node gets its widget if it had none, and an
// unknown id gives null.
QLabel* MindNodeUIService::getNodeLabel(qint64 id) {
    MindNode* node = mindNodeService->getMindNodeByNodeId(id);
    MindNodeLabel* label = node ? labelOf(node) : nodeLabels.value(id, nullptr);
    if (label) label->showText();
    return label;
}

QLabel* MindNodeUIService::updateLabel(qint64 id, bool visible, const QString& text) {
    MindNode* node = mindNodeService->getMindNodeByNodeId(id);
    MindNodeLabel* label = node ? labelOf(node) : nodeLabels.value(id, nullptr);
    if (!label) return nullptr;
    // Laid out when the label is first painted.
    label->setNodeText(text);
    if (id == mindNodeService->getMindNodeRoot()->id && rootTextLabel) {
        // The root shows its text in a label of its own, at once.
        label->showText();
        // showText picks an alignment by the text's width, so centring has to come after it. The
        // inner label then copies label->text(), which is the text as SafeRichText returned it and
        // not the raw argument.
        label->setAlignment(Qt::AlignCenter);
        rootTextLabel->setAlignment(Qt::AlignCenter);
        rootTextLabel->setText(label->text());
    }
    // A node's label keeps its node's fixed size: no size hint to compute.
    label->setWordWrap(true);
    label->setVisible(visible);
    return label;
}

void MindNodeUIService::updateTheme() {
    const PageStyle& palette = theme();
    textEdit->setStyleSheet(" QTextEdit { background:#FFFFFF; color: " + palette.textColor +
                            "; border:1px solid grey; border-radius: 0px; padding:2px;  } ");
    // Only widgets carry a style sheet that has to be replaced. Canvas texts look their colour up
    // at every paint and follow the theme without being touched here.
    for (auto it = nodeLabels.constBegin(); it != nodeLabels.constEnd(); ++it) {
        if (MindNode* node = mindNodeService->getMindNodeByNodeId(it.key())) {
            setNodeTextStyle(node, it.value(), false);
        }
    }
}

// --- Editing -------------------------------------------------------------------

void MindNodeUIService::initEditNode(MindNode* node) {
    QRect rect = node->rect;
    if (node == mindNodeService->getMindNodeRoot()) {
        // The root's label stays visible, with the edit box five pixels inside it. Another node
        // hides its label and lends its font to the edit box.
        rect.adjust(5, 5, -5, -5);
    } else if (QLabel* label = labelOf(node)) {
        label->hide();
        textEdit->setFont(label->font());
    }
    // labelOf above has to run even for a node painted on the canvas: it takes the node out of
    // canvasTexts, so the old text is not painted under the edit box.
    textEdit->placeOver(rect);
    textEdit->setAlignment(Qt::AlignLeft);
    textEdit->setFocus();
    textEdit->show();
    textEdit->raise();
    textEdit->setText(node->text);
    textEdit->moveCursorEnd();
    editingNode = node;
    mindNodeStatus = Editing;
}

void MindNodeUIService::enterEditNode() {
    if (!selectedNode) return;
    sizeMark->hide();
    setHoverButtonsVisible(false);
    initEditNode(selectedNode);
}

void MindNodeUIService::editFinish() {
    if (!editingNode) return;
    MindNode* node = editingNode;
    const bool root = node == mindNodeService->getMindNodeRoot();
    mindUI->setNeedSave();
    sizeMark->hide();
    textEdit->clearFocus();
    textEdit->hide();
    const QString plain = textEdit->toPlainText();
    QString text;
    // Emptiness is judged on the plain text, because toHtml returns a whole document even when
    // nothing was typed. A text of spaces only counts as empty and gets the default name.
    if (!plain.trimmed().isEmpty()) {
        text = textEdit->toHtml();
    } else {
        text = root ? "Main Mind" : "NewMind";
    }
    node->text = text;
    updateLabel(node->id, true, text);
    if (root) {
        mindUI->setTitleName(plain);
        mindUI->setNeedSaveMindRootName();
    }
    mindNodeStatus = Idle;
    editingNode = nullptr;
}

// Drops the edit. The node's own text is not touched while the box is open, so showing it again in
// the label is all the undoing needed.
void MindNodeUIService::cancelEditNode() {
    if (!editingNode) return;
    textEdit->clear();
    textEdit->clearFocus();
    textEdit->hide();
    updateLabel(editingNode->id, true, editingNode->text);
    mindNodeStatus = Idle;
    editingNode = nullptr;
}

// Brings the state back to rest before a new press or a new node. An open edit is stored, not
// dropped, and Resizing without a selected node becomes Idle, which mousePressEvent relies on when
// it compares nodes.
void MindNodeUIService::handleMindNodeStatus() {
    if (!textEdit->isHidden()) {
        mindNodeStatus = Idle;
        editFinish();
        textEdit->hide();
    } else if (mindNodeStatus == Resizing && !selectedNode) {
        mindNodeStatus = Idle;
    }
}

bool MindNodeUIService::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textEdit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) {
        if (static_cast<QKeyEvent*>(event)->modifiers() & Qt::ShiftModifier) {
            // The break goes at the end whatever the cursor position; formatting is dropped.
            textEdit->setPlainText(textEdit->toPlainText() + "\n");
            // setPlainText puts the cursor back at the start, so it has to be moved to the end for
            // typing to go on after the break.
            textEdit->moveCursorEnd();
        } else {
            editFinish();
        }
        // Stops the event here; the edit box would otherwise add a line break of its own.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// --- Mouse ---------------------------------------------------------------------

QList<MindNode*> MindNodeUIService::nodesAt(QPoint p) const {
    // Returned by value, although the service hands out a reference, so a caller can go on using
    // the result while further searches run.
    return mindNodeService->findMindNodeByPoint(p, mindNodeService->sideOfPoint(p));
}

MindNode* MindNodeUIService::nodeAt(QPoint p) const {
    const QList<MindNode*> nodes = nodesAt(p);
    return nodes.isEmpty() ? nullptr : nodes.first();
}

void MindNodeUIService::mousePressEvent(QMouseEvent* e) {
    handleMindNodeStatus();
    if (e->button() != Qt::LeftButton) return;
    mousePressed = true;
    dragged = false;
    const QPoint p = e->pos();
    lastPoint = p;
    selectStartPoint = p;
    // Hovering over a size mark has already set Resizing. If the press is still on a mark and hits
    // the selected node, the selection stays and the following moves resize it. In any other case
    // the state returns to Idle and the press selects afresh. selectedNode cannot be null here, so
    // a press on empty canvas never matches it.
    if (mindNodeStatus == Resizing) {
        sizeDirection = sizeMark->moveDirection(p);
        if (sizeDirection != TextAreaSizeMarkService::None) {
            setSizeCursor();
            if (nodeAt(p) == selectedNode) return;
        }
        mindNodeStatus = Idle;
    }
    cancelMindNodeSelected();
    selectedMindNode(p);
}

// Gives the nodes of either kind of selection, single or rectangle, their plain look back.
// selectedNode may already be in the list; styling it twice changes nothing. The styling reads
// selectedNodes, so the list is cleared only afterwards.
void MindNodeUIService::cancelMindNodeSelected() {
    if (selectedNode) selectedNodes.append(selectedNode);
    if (!selectedNodes.isEmpty()) {
        setMindNodeSelectStatus(false);
        selectedNodes.clear();
    }
    selectedNode = nullptr;
    sizeMark->hide();
}

// Selects the first node found at the point, or nothing on empty canvas. This is where a node
// painted on the canvas usually becomes a widget, since the border and the size marks need one.
// The root gets the border but no marks, so it cannot be resized.
void MindNodeUIService::selectedMindNode(QPoint p) {
    MindNode* node = nodeAt(p);
    if (!node) return;
    selectedNode = node;
    selectedNodes.append(node);
    setMindNodeSelectStatus(true);
    if (node == mindNodeService->getMindNodeRoot()) return;
    if (QLabel* label = labelOf(node)) {
        sizeMark->setMarkPosition(label->geometry());
        sizeMark->show();
    }
}

// Works on whatever selectedNodes holds at the time: fill the list before selecting, and clear it
// only after deselecting.
void MindNodeUIService::setMindNodeSelectStatus(bool selected) {
    for (MindNode* node : selectedNodes) {
        if (QLabel* label = labelOf(node)) setNodeTextStyle(node, label, selected);
    }
}

void MindNodeUIService::mouseMoveEvent(QMouseEvent* e) {
    if (e->buttons() & Qt::RightButton) return;
    const QPoint p = e->pos();
    if (mousePressed) {
        // What the press hit decides what a drag does. With a node selected it resizes or moves
        // that node; from empty canvas it stretches the selection rectangle.
        if (selectedNode) {
            if (mindNodeStatus == Resizing) {
                changeMindNodeSize(p);
            } else {
                moveMindNode(p);
            }
        } else {
            selectEndPoint = p;
            mindNodeStatus = SelectingRectangle;
            multiSelectRectangle->show();
            multiSelectRectangle->raise();
            updateMultiSelectRectangle();
        }
        return;
    }
    hoverMindNode(p);
}

void MindNodeUIService::updateMultiSelectRectangle() {
    if (selectStartPoint.x() != -1 && selectEndPoint.x() != -1) {
        // The two points may lie in any order. Dragging from (300, 200) to (120, 260) gives a
        // rectangle at (120, 200), 180 wide and 60 high.
        multiSelectRectangle->setGeometry(std::min(selectStartPoint.x(), selectEndPoint.x()),
                                          std::min(selectStartPoint.y(), selectEndPoint.y()),
                                          std::abs(selectEndPoint.x() - selectStartPoint.x()),
                                          std::abs(selectEndPoint.y() - selectStartPoint.y()));
    }
    // The selection is built anew at every move, so nodes the rectangle no longer touches must
    // lose their border before the list is replaced.
    if (!selectedNodes.isEmpty()) {
        setMindNodeSelectStatus(false);
        selectedNodes.clear();
    }
    selectedNodes = mindNodeService->findALLMindNodeIntersects(multiSelectRectangle->geometry());
    setMindNodeSelectStatus(true);
}

void MindNodeUIService::hoverMindNode(QPoint p) {
    if (selectedNode) {
        // Size marks come before nodes: over a mark the hover buttons are left as they are and the
        // next press may start a resize. Resizing is not taken back when the pointer leaves the
        // mark; mousePressEvent checks the mark again.
        sizeDirection = sizeMark->moveDirection(p);
        if (sizeDirection != TextAreaSizeMarkService::None) {
            mindNodeStatus = Resizing;
            setSizeCursor();
            return;
        }
    }
    mindUI->setMouseCursorShape(Qt::ArrowCursor);
    const QList<MindNode*> nodes = nodesAt(p);
    // Node boxes overlap, so the buttons are hidden only if the hovered node is no longer among
    // the hits. hoverNode itself stays set when the pointer is over nothing.
    if (hoverNode && !nodes.contains(hoverNode)) setHoverButtonsVisible(false);
    if (!nodes.isEmpty()) {
        hoverNode = nodes.first();
        updateNodeOperButtonPosition(hoverNode);
        setHoverButtonsVisible(true);
    }
}

void MindNodeUIService::setSizeCursor() {
    const bool horizontal = sizeDirection == TextAreaSizeMarkService::LeftMark ||
                            sizeDirection == TextAreaSizeMarkService::RightMark;
    mindUI->setMouseCursorShape(horizontal ? Qt::SizeHorCursor : Qt::SizeVerCursor);
}

void MindNodeUIService::setHoverButtonsVisible(bool visible) {
    addHoverButton->setVisible(visible);
    deleteHoverButton->setVisible(visible);
}

void MindNodeUIService::mouseReleaseEvent(QMouseEvent* e) {
    if (selectStartPoint.x() != -1) {
        selectStartPoint = QPoint(-1, -1);
        selectEndPoint = QPoint(-1, -1);
        multiSelectRectangle->hide();
    }
    if (e->button() == Qt::RightButton || !mousePressed) return;
    mousePressed = false;
    MindNode* root = mindNodeService->getMindNodeRoot();
    if (!selectedNode || selectedNode == root) return;

    // The drag may have carried the node past its siblings, so the list that holds it is put in
    // order again. First-level nodes are kept in a list per side by the service; deeper ones are
    // in their parent's children.
    if (selectedNode->parentId == root->id) {
        if (selectedNode->orientation == MindNode::Left) {
            mindNodeService->sortLeftRootMindNodes();
        } else {
            mindNodeService->sortRightRootMindNodes();
        }
    } else if (MindNode* parent = mindNodeService->getMindNodeByNodeId(selectedNode->parentId)) {
        if (parent->children) MindNodeService::sortMindNodes(parent->children);
    }

    // Hit boxes of neighbours overlap, so only a real drag that ends inside
    // another node's own rectangle re-attaches; a node never goes under its own subtree.
    if (!dragged) return;
    const QPoint p = e->pos();
    MindNode* target = nullptr;
    // The dragged node lies under the pointer itself and would often be the first hit. isInSubtree
    // counts a node as part of its own subtree, so this test skips it together with its
    // descendants.
    for (MindNode* node : nodesAt(p)) {
        if (node->rect.contains(p) && !mindNodeService->isInSubtree(node, selectedNode)) {
            target = node;
            break;
        }
    }
    if (!target) return;
    changeMindNodeParent(selectedNode, target);
    mindUI->repaint();
    // No deselect styling is needed: re-attaching has replaced the widgets of the node and its
    // subtree with canvas texts, which have no border. The size marks must go because the widget
    // they framed is gone.
    selectedNodes.clear();
    selectedNode = nullptr;
    selectStartPoint = QPoint(-1, -1);
    selectEndPoint = QPoint(-1, -1);
    mindUI->repaint();
    sizeMark->hide();
}

void MindNodeUIService::mouseDoubleClickEvent(QMouseEvent* e) {
    qDebug() << "mouseDoubleClickEvent";
    if (e->button() != Qt::LeftButton) return;
    // The second press of a double click belongs to the edit now opening, so moves before its
    // release must not drag the node.
    mousePressed = false;
    if (MindNode* node = nodeAt(e->pos())) {
        sizeMark->hide();
        initEditNode(node);
    }
}

void MindNodeUIService::moveMindNode(QPoint p) {
    setHoverButtonsVisible(false);
    const int dx = p.x() - lastPoint.x();
    const int dy = p.y() - lastPoint.y();
    MindNode* root = mindNodeService->getMindNodeRoot();
    MindNode* node = selectedNode;
    if (node == root) {
        moveMindNode(root, dx, dy);
        mindUI->setNeedSave();
    } else {
        // The node's left edge decides its side. With a root from 335 to 464 the centre is 399; a
        // node at 410 moved by -15 would start at 395 and so belongs to the left.
        const int centre = (root->rect.left() + root->rect.right()) / 2;
        const int side = node->rect.left() + dx > centre ? MindNode::Right : MindNode::Left;
        // When a deeper node is stopped here, lastPoint is not updated. The next move is then
        // measured from the last one that took effect, so the node meets the pointer again when it
        // comes back.
        if (side != node->orientation) {
            // Only a branch of the root may change sides; deeper nodes stop at the centre.
            if (node->parentId != root->id) return;
            node->orientation = side;
            mindNodeService->changeArea(node, static_cast<MindNode::NodeOrientation>(side));
            // The node has not moved yet, so its current left edge serves as the old one and the
            // children are mirrored about it. With the node at 500 and a child at 650, a change to
            // the left puts the child at 350. The move below then shifts the whole branch.
            changeMindNodePositionByParent(node->rect.left(), node);
        }
        moveMindNode(node, dx, dy);
    }
    if (QLabel* label = labelOf(node)) sizeMark->setMarkPosition(label->geometry());
    mindUI->repaint();
    lastPoint = p;
    // Measured from the press, not from the last move, and kept until the next press. With a drag
    // distance of 10, a pointer 6 across and 4 down from the start counts as a drag. Resizing
    // never sets this flag, so it cannot re-attach a node.
    if ((p - selectStartPoint).manhattanLength() >= QApplication::startDragDistance()) dragged = true;
    mindUI->setNeedSave();
}

// Shifts a node and its whole subtree. Only existing widgets need moving, as canvas texts are
// painted at node->rect.
void MindNodeUIService::moveMindNode(MindNode* node, int dx, int dy) {
    node->rect.translate(dx, dy);
    if (QLabel* label = nodeLabels.value(node->id, nullptr)) label->move(label->pos() + QPoint(dx, dy));
    if (!node->children) return;
    for (MindNode* child : *node->children) moveMindNode(child, dx, dy);
}

void MindNodeUIService::changeMindNodeSize(QPoint p) {
    setHoverButtonsVisible(false);
    QLabel* label = selectedNode ? labelOf(selectedNode) : nullptr;
    if (!label) return;
    const int dx = p.x() - lastPoint.x();
    const int dy = p.y() - lastPoint.y();
    QRect g = label->geometry();
    const int right = g.right();
    const int bottom = g.bottom();
    switch (sizeDirection) {
    case TextAreaSizeMarkService::LeftMark:
        if (g.x() > p.x()) {
            g.setLeft(p.x());
        } else {
            g.setLeft(g.left() + std::abs(dx));
        }
        g.setRight(right);
        break;
    case TextAreaSizeMarkService::RightMark:
        g.setWidth(g.width() + dx);
        break;
    case TextAreaSizeMarkService::TopMark:
        if (g.y() > p.y()) {
            g.setTop(p.y());
        } else {
            g.setTop(g.top() + std::abs(dy));
        }
        g.setBottom(bottom);
        break;
    case TextAreaSizeMarkService::BottomMark:
        g.setHeight(g.height() + dy);
        break;
    default:
        return;
    }
    // A node never gets smaller than the minimum; the edge opposite the mark stays put.
    if (g.width() < MindNodeArea::NodeMinimumWidth) {
        // QRect::right is the last column inside the rectangle, hence the 1. If the minimum were
        // 40 and the right edge 199, the left edge would become 160, which is exactly 40 wide.
        if (sizeDirection == TextAreaSizeMarkService::LeftMark) {
            g.setLeft(right - MindNodeArea::NodeMinimumWidth + 1);
        } else {
            g.setWidth(MindNodeArea::NodeMinimumWidth);
        }
    }
    if (g.height() < MindNodeArea::NodeMinimumHeight) {
        if (sizeDirection == TextAreaSizeMarkService::TopMark) {
            g.setTop(bottom - MindNodeArea::NodeMinimumHeight + 1);
        } else {
            g.setHeight(MindNodeArea::NodeMinimumHeight);
        }
    }
    // The label has a fixed size, which an ordinary resize could not leave, so the fixed size
    // itself is changed. The node's rectangle is then read back from the label, because lines, hit
    // tests and later labels go by that rectangle.
    label->move(g.topLeft());
    label->setFixedSize(g.size());
    selectedNode->rect = label->geometry();
    sizeMark->setMarkPosition(label->geometry());
    lastPoint = p;
    mindUI->repaint();
    mindUI->setNeedSave();
}

void MindNodeUIService::changeMindNodeParent(MindNode* node, MindNode* parent) {
    MindNode* root = mindNodeService->getMindNodeRoot();
    // A node under itself or its own subtree would make the tree a cycle.
    if (!parent || node == root || mindNodeService->isInSubtree(parent, node)) return;
    // Kept before addMindNode gives the node a new rectangle of default size; the children's
    // distances are measured from this old edge.
    const int oldLeft = node->rect.left();
    if (MindNode* oldParent = mindNodeService->getMindNodeByNodeId(node->parentId)) {
        if (oldParent == root) lowerBranchCounter();
        mindNodeService->deleteNode(node);
        deleteSubMindNodeLabel(node);
    }
    node->parentId = parent->id;
    addMindNode(node, parent);
    mindUI->setNeedSave();
    if (!node->children) return;
    changeMindNodePositionByParent(oldLeft, node);
    // Under the root, addMindNode sets the line of the node alone, so colour and thickness still
    // have to be handed down to its subtree. Under any other parent this repeats the same values.
    for (MindNode* child : *node->children) updateSubMindNodeLindStyle(child, node);
}

// Sets a subtree beside a node that moved or changed sides, keeping each child's horizontal
// distance from its parent. Say the node was at 600 and a child at 750, a distance of 150. With
// the node now at 200, the child goes to 50 on the left side or 349 on the right. Each level
// passes on the child's left edge from before its move; the new one would give wrong distances
// further down. Vertical positions stay as they are.
void MindNodeUIService::changeMindNodePositionByParent(int oldLeft, MindNode* node) {
    if (!node->children) return;
    for (MindNode* child : *node->children) {
        child->orientation = node->orientation;
        const int childOldLeft = child->rect.left();
        const int d = std::abs(oldLeft - childOldLeft);
        const int left = node->orientation == MindNode::Left ? node->rect.left() - d : node->rect.left() + d - 1;
        child->rect.moveLeft(left);
        if (QLabel* label = nodeLabels.value(child->id, nullptr)) label->move(left, label->y());
        changeMindNodePositionByParent(childOldLeft, child);
    }
}

// Hands the parent's line colour down the subtree and makes each level two thinner, but never
// below two: a parent of 7 gives 5, then 3, then 2 from there on.
void MindNodeUIService::updateSubMindNodeLindStyle(MindNode* node, MindNode* parent) {
    node->lineStyle->color = parent->lineStyle->color;
    node->lineStyle->thickness = std::max(parent->lineStyle->thickness - 2, 2);
    if (!node->children) return;
    for (MindNode* child : *node->children) updateSubMindNodeLindStyle(child, node);
}

void MindNodeUIService::updateNodeOperButtonPosition(MindNode* node) {
    QLabel* label = nodeLabels.value(node->id, nullptr);
    if (!label && !canvasTexts.contains(node->id)) return;
    // A node without its label widget is where its label would be.
    const QRect l = label ? label->geometry() : node->rect;
    const int addHeight = addHoverButton->height();
    const int deleteHeight = deleteHoverButton->height();
    // Both buttons stand beside the lower corner on the node's outer side, delete above add. For a
    // bottom edge at 99 and buttons 20 high, add starts at 89 and delete at 64, which leaves a gap
    // of 5. The root has them at its right, delete level with its top and add near its bottom.
    int addY = l.bottom() - addHeight + 10;
    int deleteY = l.bottom() - addHeight - deleteHeight + 5;
    int x = l.right() + 5;
    if (node == mindNodeService->getMindNodeRoot()) {
        addY = l.bottom() - addHeight;
        deleteY = l.top();
    } else if (node->orientation == MindNode::Left) {
        x = l.left() - addHoverButton->width() - 5;
    }
    addHoverButton->move(x, addY);
    deleteHoverButton->move(x, deleteY);
}

// --- Commands ------------------------------------------------------------------

bool MindNodeUIService::nextBranchGoesRight() const { return rightBranchCount - leftBranchCount < 2; }

void MindNodeUIService::lowerBranchCounter() {
    if (nextBranchGoesRight()) {
        --rightBranchCount;
    } else {
        --leftBranchCount;
    }
}

void MindNodeUIService::newNode() {
    if (selectedNode) addMindNode(selectedNode);
}

void MindNodeUIService::addMindNodeFromHover() {
    if (hoverNode) addMindNode(hoverNode);
}

void MindNodeUIService::addMindNode(MindNode* parent) {
    // The edit box is about to be used for the new node, so an edit still open must be stored
    // first.
    handleMindNodeStatus();
    auto* node = new MindNode(parent->id);
    node->text = "NewMind";
    node->type = 1;
    addMindNode(node, parent);
    mindUI->repaint();
    // Needs the canvas text that addMindNode has just made, because labelOf turns it into the
    // widget whose font the edit box takes.
    initEditNode(node);
    // Typing replaces the placeholder text.
    textEdit->selectAll();
    textEdit->setAlignment(Qt::AlignCenter);
    mindUI->setNeedSave();
}

void MindNodeUIService::addMindNode(MindNode* node, MindNode* parent) {
    if (!parent->children) parent->children = new QList<MindNode*>;
    const int n = parent->children->size();
    node->orientation = parent->orientation;
    if (parent == mindNodeService->getMindNodeRoot()) {
        // Starting from equal counts, the first two branches go right, the third left, and then
        // the sides alternate: a difference of 2 sends the next one left, a difference of 1 sends
        // it right.
        if (nextBranchGoesRight()) {
            node->orientation = MindNode::Right;
            ++rightBranchCount;
        } else {
            node->orientation = MindNode::Left;
            ++leftBranchCount;
        }
        // n was counted before the node joins the list, so the first branch takes the first colour
        // and the colours repeat after branchColorCount branches. That count must not exceed the
        // length of branchColors.
        node->lineStyle->color = branchColors[n % branchColorCount];
        node->lineStyle->thickness = branchLineWidth;
    } else {
        updateSubMindNodeLindStyle(node, parent);
    }
    // Placement depends on the side, so the orientation must be settled by now. The service gets
    // the node only once its rectangle is set.
    const int y = mindNodeService->makeNewMindNodeY(node, parent);
    const int x = mindNodeService->makeNewMindNodeX(node, parent);
    qDebug() << " Y: " << y << " x: " << x;
    node->rect = QRect(x, y, MindNodeArea::NodeDefaultWidth, MindNodeArea::NodeDefaultHeight);
    mindNodeService->newNode(node);
    // Covers the whole subtree, because a re-attached node brings its children along and their
    // labels were removed before.
    newNodeLabelRecursion(node);
}

void MindNodeUIService::deleteNode() {
    deleteMindNode(selectedNode);
    mindUI->setNeedSave();
}

void MindNodeUIService::deleteMindNodeFromHover() {
    deleteMindNode(hoverNode);
    mindUI->setNeedSave();
}

void MindNodeUIService::deleteMindNode(MindNode* node) {
    // editingNode may be the node to be deleted or lie below it, and would be left pointing at a
    // deleted node. Storing the edit first also clears that pointer.
    if (editingNode) editFinish();
    // Nothing happens without a node or for one whose parent is not in the tree. The second test
    // keeps the root of a new map, whose parent id is -1.
    if (!node || !mindNodeService->getMindNodeByNodeId(node->parentId)) return;
    if (node->parentId == mindNodeService->getMindNodeRoot()->id) lowerBranchCounter();
    // The hovered node may be inside the subtree that goes.
    if (hoverNode && mindNodeService->isInSubtree(hoverNode, node)) hoverNode = nullptr;
    mindNodeService->deleteNode(node);
    deleteSubMindNodeLabel(node);
    // Comes last, since removing the labels still reads the node's id and children. The service
    // has only taken the node out of the tree, not deleted it.
    delete node;
    selectedNodes.clear();
    selectedNode = nullptr;
    setHoverButtonsVisible(false);
    sizeMark->hide();
    mindUI->repaint();
}

// Removes both forms of text for the node and everything below it. The entries are taken out of
// the maps as they are deleted, so no id is left leading to a deleted label.
void MindNodeUIService::deleteSubMindNodeLabel(MindNode* node) {
    if (QLabel* label = nodeLabels.take(node->id)) {
        label->hide();
        delete label;
    }
    delete canvasTexts.take(node->id);
    if (!node->children) return;
    for (MindNode* child : *node->children) deleteSubMindNodeLabel(child);
}

void MindNodeUIService::retractNode() {
    if (!selectedNode || !selectedNode->expand) return;
    selectedNode->expand = false;
    setNodeLabelVisible(selectedNode, false);
    // The root has branches on both sides, so both are cleared; any other node has its whole
    // subtree on its own side.
    if (selectedNode == mindNodeService->getMindNodeRoot()) {
        mindNodeService->deleteMindNodeFromArea(selectedNode, MindNode::Left);
        mindNodeService->deleteMindNodeFromArea(selectedNode, MindNode::Right);
    } else {
        mindNodeService->deleteMindNodeFromArea(selectedNode,
                                                static_cast<MindNode::NodeOrientation>(selectedNode->orientation));
    }
    mindUI->repaint();
    mindUI->setNeedSave();
}

void MindNodeUIService::expandNode() {
    if (!selectedNode || selectedNode->expand) return;
    selectedNode->expand = true;
    setNodeLabelVisible(selectedNode, true);
    mindNodeService->addMindNodeFromArea(selectedNode,
                                         static_cast<MindNode::NodeOrientation>(selectedNode->orientation));
    mindUI->repaint();
    mindUI->setNeedSave();
}

// Applies to the nodes below the given one, not to itself. Hiding goes all the way down, but
// showing stops at a collapsed child: if A holds B and the collapsed B holds C, expanding A shows
// B and leaves C hidden. Only existing widgets are switched; a canvas text just notes the state
// for the label it may become.
void MindNodeUIService::setNodeLabelVisible(MindNode* node, bool visible) {
    if (!node->children) return;
    for (MindNode* child : *node->children) {
        if (QLabel* label = nodeLabels.value(child->id, nullptr)) label->setVisible(visible);
        if (CanvasNodeText* drawn = canvasTexts.value(child->id, nullptr)) drawn->shown = visible;
        if (!visible || child->expand) setNodeLabelVisible(child, visible);
    }
}

void MindNodeUIService::changeColor(const QColor& color) {
    mindUI->setNeedSave();
    // During an edit the colour goes to the text being typed; otherwise it goes to the lines.
    if (mindNodeStatus == Editing) {
        textEdit->setTextColor(color);
        return;
    }
    // Nodes caught by the rectangle change only their own line, while a node selected by a click
    // passes the colour on to its whole subtree.
    if (!selectedNodes.isEmpty()) {
        for (MindNode* node : selectedNodes) node->lineStyle->color = color.name();
        mindUI->repaint();
    }
    if (selectedNode) {
        changeLineColor(selectedNode, color);
        mindUI->repaint();
    }
}

void MindNodeUIService::changeLineColor(MindNode* node, const QColor& color) {
    node->lineStyle->color = color.name();
    mindUI->setNeedSave();
    if (!node->children) return;
    for (MindNode* child : *node->children) changeLineColor(child, color);
}

void MindNodeUIService::changeFont(const QFont& font) {
    if (!textEdit->isHidden()) {
        QTextCharFormat format;
        format.setFontFamily(font.family());
        // A font set in pixels reports a point size of -1, and the size already in the text is
        // then kept.
        if (font.pointSizeF() > 0) format.setFontPointSize(font.pointSizeF());
        format.setFontItalic(font.style() != QFont::StyleNormal);
        format.setFontUnderline(font.underline());
        format.setFontWeight(font.weight());
        format.setFontStrikeOut(font.strikeOut());
        textEdit->mergeCurrentCharFormat(format);
    }
    mindUI->setNeedSave();
}

// --- Drawing -------------------------------------------------------------------

void MindNodeUIService::paint(QPainter* painter) {
    // Lines and texts outside the part being painted would cost their work and show nothing.
    const QRectF clip = painter->hasClipping() ? painter->clipBoundingRect() : QRectF();
    // The walk draws lines as it goes but only collects the nodes whose text is due, so no line is
    // drawn over a text painted earlier.
    QList<MindNode*> texts;
    paintNode(mindNodeService->getMindNodeRoot(), painter, painter->hasClipping() ? &clip : nullptr, &texts);
    // Over every line, as label widgets would be.
    for (MindNode* node : texts) paintCanvasText(node, painter);
}

void MindNodeUIService::paintNode(MindNode* node, QPainter* painter, const QRectF* part, QList<MindNode*>* texts) {
    // A node in any other state ends the walk for its whole subtree. State 4, which a new map's
    // root has, is drawn without a line to a parent.
    if (node->state != 4 && node->state != 2) return;
    if (node->state == 2) paintNodeLine(node, painter, part);
    // A label is shown once a paint reaches it: showing one styles it, and a
    // large map has thousands outside the part in view. A node without its
    // label widget has its text painted on the canvas.
    if (CanvasNodeText* drawn = canvasTexts.value(node->id, nullptr)) {
        // part is null when the painter has no clipping, and everything is then painted. A node
        // outside the part is skipped, but its children are still visited, as they may lie inside
        // it.
        if (!part || part->intersects(QRectF(node->rect))) {
            drawn->shown = true;
            texts->append(node);
        }
    } else if (QLabel* label = nodeLabels.value(node->id, nullptr)) {
        if (label->isHidden() && (!part || part->intersects(QRectF(label->geometry())))) label->show();
    }
    // Stopping here is what keeps a collapsed node's descendants, with their lines and texts, off
    // the canvas.
    if (!node->expand || !node->children) return;
    for (MindNode* child : *node->children) paintNode(child, painter, part, texts);
}

void MindNodeUIService::paintCanvasText(MindNode* node, QPainter* painter) {
    const QString color = nodeTextColor(node);
    // A colour only a style sheet reads is left to the label's own.
    if (!QColor::isValidColor(color)) {
        // Making the widget also takes the node out of canvasTexts, so later paints treat it as a
        // label. paintNode has marked the text as shown, and the new label is therefore visible at
        // once.
        labelOf(node);
        return;
    }
    // Both roles are needed: plain text is drawn in WindowText, while a rich text document takes
    // its default colour from Text.
    QPalette palette = canvas->palette();
    palette.setColor(QPalette::WindowText, QColor(color));
    palette.setColor(QPalette::Text, QColor(color));
    // resolve fills in from the canvas font whatever the node's style leaves unset, such as the
    // family, as happens for a label that is a child of the canvas.
    canvasTexts.value(node->id)->paint(painter, node->text, node->rect, nodeFont(node).resolve(canvas->font()),
                                       palette);
}

void MindNodeUIService::paintNodeLine(MindNode* node, QPainter* painter, const QRectF* part) {
    if (node->parentId == -1) return;
    const MindNode* parent = mindNodeService->getMindNodeByNodeId(node->parentId);
    if (!parent) return;
    const NodeLineGeometry line = NodeLineGeometry::make(node, parent);
    // A line outside the part being painted would cost its stroke and show nothing.
    const int margin = node->lineStyle->thickness;
    // The bounds are widened by the line's thickness because the stroke reaches beyond the path it
    // follows.
    if (part && !part->intersects(line.bounds().adjusted(-margin, -margin, margin, margin))) return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->setRenderHint(QPainter::Qt4CompatiblePainting);
    QColor color;
    color.setNamedColor(node->lineStyle->color);
    // A default QBrush has no fill pattern, and setting a colour does not give it one, so the
    // curve is stroked but its inside is not filled.
    QBrush brush;
    brush.setColor(color);
    painter->setBrush(brush);
    QPen pen(color);
    pen.setCapStyle(Qt::RoundCap);
    pen.setWidth(node->lineStyle->thickness);
    painter->setPen(pen);
    painter->drawPath(line.curve());
    painter->drawLine(line.underlineFrom, line.underlineTo);
}
