#include "shell/shelf/ShelfCoverCache.h"
#include "shell/shelf/ShelfPlainGround.h"
#include "tests/shell/shelf/PaintedPaths.h"
#include "tests/shell/shelf/ShelfFixture.h"

#include <QImage>
#include <QWidget>
#include <QScrollBar>
#include <QStyle>

#include <vector>

namespace {
struct Exposure {
    const char* what;
    QRegion region;  // in the pane's coordinates
};
}  // namespace

// The pane scrolled down its grid, its grounds drawn by ShelfPlainGround,
// against the same pane with the style drawing them again.
class ShelfPlainGroundTest : public ShelfFixture {
protected:
    QScrollArea* scroll = nullptr;

    void SetUp() override {
        ShelfFixture::SetUp();
        for (int id = 1; id <= 60; ++id) cached(id, QStringLiteral("Book %1").arg(id), 5, 4);
        shelf->showUserFileShelf(4);
        scroll = shelf->scrollArea();
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
        settle();
    }

    // Covers read in and the pane painted once since its last polish.
    void settle() {
        shelf->grid()->coverCache()->waitForReads();
        QCoreApplication::processEvents();
        panel->repaint();
    }

    // What a paint of the region shows, over a ground of its own colour so
    // that each corner's coverage shows.
    QImage drawn(const QRegion& region) const {
        QImage image(panel->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(200, 30, 60));
        panel->render(&image, QPoint(), region, QWidget::DrawChildren);
        return image;
    }

    // A path the size of the pane's large widgets, not of a title button or a corner.
    bool overLargeWidget(const QSizeF& size) const {
        return size.width() >= panel->width() / 2 && size.height() >= panel->height() / 4;
    }

    std::vector<Exposure> exposures() const {
        const QRect viewport(scroll->viewport()->mapTo(panel, QPoint()), scroll->viewport()->size());
        const QRect pane = panel->rect();
        const QPoint scrollCorner = viewport.bottomRight();
        const QPoint paneCorner = pane.bottomRight();
        return {
            {"a scrolled screen", viewport},
            {"the whole pane", pane},
            {"a band clear of the corners", QRect(viewport.left() + 40, viewport.top() + 100, 300, 200)},
            {"the scroll area's corner alone", QRect(scrollCorner - QPoint(2, 2), QSize(3, 3))},
            {"across the scroll area's corner", QRect(scrollCorner - QPoint(30, 20), QSize(31, 21))},
            {"across the pane's corner", QRect(paneCorner - QPoint(60, 8), QSize(61, 9))},
            {"the top left corners", QRegion(QRect(viewport.topLeft(), QSize(7, 7))) + QRect(pane.topLeft(), QSize(4, 4))},
            {"two parts, one in a corner",
             QRegion(QRect(viewport.left() + 10, viewport.top() + 10, 50, 50))
                 + QRect(scrollCorner - QPoint(4, 40), QSize(5, 41))},
        };
    }
};

TEST_F(ShelfPlainGroundTest, GroundsDrawnAsTheStyleDrewThemWithoutPathsOverWholeWidgets) {
    const std::vector<Exposure> cases = exposures();
    std::vector<QImage> ours;
    for (const Exposure& c : cases) {
        PaintedPaths paths(panel->size());
        panel->render(&paths, QPoint(), c.region, QWidget::DrawChildren);
        for (const QSizeF& size : paths.sizes)
            EXPECT_FALSE(overLargeWidget(size)) << c.what << ": a path of " << size.width() << "x" << size.height();
        ours.push_back(drawn(c.region));
    }

    // The style's own drawing, as the pane had it.
    ShelfPlainGround* ground = panel->findChild<ShelfPlainGround*>();
    ASSERT_NE(ground, nullptr);
    delete ground;
    for (QWidget* widget : {panel, static_cast<QWidget*>(scroll), scroll->viewport()}) {
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
    settle();
    for (size_t i = 0; i < cases.size(); ++i) EXPECT_TRUE(drawn(cases[i].region) == ours[i]) << cases[i].what;
}

// A sheet set again restyles the widgets: the ground follows it.
TEST_F(ShelfPlainGroundTest, ThemeAppliedAgainKeepsTheGrounds) {
    const QRegion screen(QRect(scroll->viewport()->mapTo(panel, QPoint()), scroll->viewport()->size()));
    const QImage before = drawn(screen);
    const QString sheet = panel->styleSheet();
    panel->setStyleSheet(sheet + QStringLiteral(" "));
    shelf->updateTheme();
    settle();
    EXPECT_TRUE(drawn(screen) == before);
    PaintedPaths paths(panel->size());
    panel->render(&paths, QPoint(), screen, QWidget::DrawChildren);
    for (const QSizeF& size : paths.sizes) EXPECT_FALSE(overLargeWidget(size));
}

// From its first paint on: a pane just shown has its ground drawn without a
// path over the whole widget, as the same pane is drawn with one by the
// style.
TEST(ShelfPlainGroundFirstPaint, AShownWidgetsFirstPaintFillsNoPathOverIt) {
    QWidget pane;
    pane.resize(400, 300);
    pane.setStyleSheet(QStringLiteral("QWidget { background:#EEEEF3; border:0px; border-radius:0px; "
                                      "border-bottom-right-radius:5px; }"));
    auto* ground = new ShelfPlainGround(5, &pane);
    ground->watch(&pane);
    pane.show();
    PaintedPaths paths(pane.size());
    pane.render(&paths);
    for (const QSizeF& size : paths.sizes) EXPECT_LT(size.width(), 100) << size.width() << "x" << size.height();

    QImage ours(pane.size(), QImage::Format_ARGB32_Premultiplied);
    ours.fill(QColor(200, 30, 60));
    pane.render(&ours);
    delete ground;
    pane.style()->unpolish(&pane);
    pane.style()->polish(&pane);
    QImage styled(pane.size(), QImage::Format_ARGB32_Premultiplied);
    styled.fill(QColor(200, 30, 60));
    pane.render(&styled);
    EXPECT_TRUE(ours == styled);
}
