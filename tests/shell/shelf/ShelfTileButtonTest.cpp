#include "app/foundation/widget/Button.h"
#include "shell/shelf/ShelfTileButton.h"

#include <QApplication>
#include <QImage>
#include <QPicture>

#include <functional>
#include <utility>

#include <gtest/gtest.h>

namespace {
const QString GridSheet =
    QStringLiteral("QWidget { background:transparent; border-image:none; border-bottom-right-radius: 5px; } ");
const QString SeeThrough = QStringLiteral(" QPushButton { background:transparent; border:none; }");

QImage drawn(QWidget* widget) {
    // Over an opaque ground, so that anything the button draws shows.
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(90, 140, 200));
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The painting a widget records: nothing at all for one that does not paint.
QByteArray recorded(QWidget* widget) {
    QPicture picture;
    widget->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    return QByteArray(picture.data(), static_cast<int>(picture.size()));
}
}  // namespace

// In every state the tile's button draws what a button with its sheet draws
// under the grid's; idle, it does not paint at all.
TEST(ShelfTileButtonTest, DrawsWhatTheStyledButtonDraws) {
    struct Case {
        const char* what;
        std::function<void(QPushButton*)> set;
    };
    const Case cases[] = {
        {"idle", [](QPushButton*) {}},
        {"pressed", [](QPushButton* b) { b->setDown(true); }},
        {"under the pointer", [](QPushButton* b) { b->setAttribute(Qt::WA_UnderMouse); }},
        {"checked", [](QPushButton* b) { b->setCheckable(true); b->setChecked(true); }},
        {"focused", [](QPushButton* b) { b->setFocus(); }},
        {"with text", [](QPushButton* b) { b->setText(QStringLiteral("Open")); }},
        {"disabled", [](QPushButton* b) { b->setEnabled(false); }},
        {"another sheet", [](QPushButton* b) { b->setStyleSheet(QStringLiteral("QPushButton { background:#2EBE60; }")); }},
    };
    // Each button in a window of its own under the grid's sheet, so that
    // either may hold the focus.
    const auto drawnIn = [](QPushButton* button, const Case& c) {
        QWidget grid;
        grid.setStyleSheet(GridSheet);
        grid.resize(200, 240);
        button->setParent(&grid);
        button->setGeometry(0, 0, 150, 200);
        grid.show();
        QApplication::setActiveWindow(&grid);
        c.set(button);
        const bool focused = button->hasFocus();
        const QImage image = drawn(button);
        button->setParent(nullptr);
        return std::make_pair(focused, image);
    };
    for (const Case& c : cases) {
        ShelfTileButton tileButton;
        Button styled;
        styled.setStyleSheet(SeeThrough);
        EXPECT_EQ(drawnIn(&tileButton, c), drawnIn(&styled, c)) << c.what;
    }

    QWidget grid;
    grid.setStyleSheet(GridSheet);
    ShelfTileButton idle(&grid);
    Button styled(&grid);
    styled.setStyleSheet(SeeThrough);
    // A widget that paints nothing, under no sheet.
    QWidget nothing;
    for (QWidget* widget : std::initializer_list<QWidget*>{&idle, &styled, &nothing}) widget->resize(150, 200);
    EXPECT_EQ(recorded(&idle), recorded(&nothing));
    EXPECT_NE(recorded(&styled), recorded(&nothing));
}
