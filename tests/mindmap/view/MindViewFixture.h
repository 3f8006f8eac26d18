/*
 * Provides the fixture shared by the view tests: a tree service and the node views on a 1000 x 600
 * canvas, with FakeMindUI as the window. Its helpers call the mouse handlers and paint of the
 * views directly, so no event loop or visible window is needed. SetUp builds a new map for each
 * test, so positions and side counts start out the same.
 */
#pragma once

#include "FakeMindUI.h"

#include "mindmap/model/LineStyle.h"
#include "mindmap/model/MindNode.h"
#include "mindmap/tree/MindNodeService.h"
#include "mindmap/view/MindNodeUIService.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextCursor>
#include <QWidget>

#include <gtest/gtest.h>

// A new map on a canvas: the root is 130 x 50 at (435, 275), its centre x 499.
class MindView : public ::testing::Test {
protected:
    void SetUp() override {
        canvas.resize(1000, 600);
        // The tree comes first because the views are built on it; the root exists for the tests
        // once the map is initialised.
        tree = new MindNodeService(nullptr);
        views = new MindNodeUIService(tree, &ui, &canvas, "Sans");
        views->initALLMindNode(QSize(1000, 600), FileOperationStatus::NewFile);
        root = tree->getMindNodeRoot();
    }
    void TearDown() override {
        // The views point into the tree, so they go first. The window and canvas are members and
        // outlive both.
        delete views;
        delete tree;
    }

    // A child placed as the add command places it, without opening the edit box.
    MindNode* add(MindNode* parent) {
        // The node is handed over to the tree by addMindNode; tests do not delete it.
        auto* node = new MindNode(parent->id);
        node->text = "NewMind";
        views->addMindNode(node, parent);
        return node;
    }

    void press(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(QEvent::MouseButtonPress, p, button, button, Qt::NoModifier);
        views->mousePressEvent(&e);
    }
    void move(QPoint p, Qt::MouseButtons buttons = Qt::LeftButton) {
        // A move has no button of its own, just those held down. Pass Qt::NoButton to hover, as
        // the resize tests do before pressing a mark.
        QMouseEvent e(QEvent::MouseMove, p, Qt::NoButton, buttons, Qt::NoModifier);
        views->mouseMoveEvent(&e);
    }
    void release(QPoint p, Qt::MouseButton button = Qt::LeftButton) {
        QMouseEvent e(QEvent::MouseButtonRelease, p, button, Qt::NoButton, Qt::NoModifier);
        views->mouseReleaseEvent(&e);
    }
    void doubleClick(QPoint p) {
        QMouseEvent e(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        views->mouseDoubleClickEvent(&e);
    }
    void click(QPoint p) {
        press(p);
        release(p);
    }
    // Press, then move in steps of at most 10 pixels, then release.
    void drag(QPoint from, QPoint to) {
        press(from);
        QPoint at = from;
        while (at != to) {
            const QPoint d = to - at;
            // Both axes advance together: an offset of (25, -20) takes the steps (10, -10), (10,
            // -10) and (5, 0). Equal points send no move at all.
            at += QPoint(qBound(-10, d.x(), 10), qBound(-10, d.y(), 10));
            move(at);
        }
        release(to);
    }
    void paint() {
        // The image is not filled or read; the call matters for what it does to the labels.
        QImage image(1000, 600, QImage::Format_ARGB32);
        QPainter painter(&image);
        views->paint(&painter);
    }
    QLabel* label(const MindNode* node) const { return views->getNodeLabel(node->id); }
    // Asks isHidden and not isVisible, because the canvas is usually not shown and its children
    // would then count as invisible.
    bool shown(const MindNode* node) const { return label(node) && !label(node)->isHidden(); }

    FakeMindUI ui;
    QWidget canvas;
    MindNodeService* tree = nullptr;
    MindNodeUIService* views = nullptr;
    MindNode* root = nullptr;
};
