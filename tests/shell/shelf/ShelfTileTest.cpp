#include "app/foundation/widget/Button.h"
#include "shell/shelf/ShelfTile.h"

#include <QApplication>

#include <gtest/gtest.h>

// The upload button's Chinese text is drawn in the tile's face at the
// application's default size, not in the default face through its fallbacks.
TEST(ShelfTileTest, TheUploadButtonUsesTheTilesFaceAtTheDefaultSize) {
    const QString face = QStringLiteral("WenQuanYi Micro Hei");
    ShelfTile tile(face, nullptr);
    const QFont font = tile.upLoadButton()->font();
    EXPECT_EQ(font.family().toStdString(), face.toStdString());
    EXPECT_EQ(font.pointSizeF(), QApplication::font().pointSizeF());
    EXPECT_EQ(font.pixelSize(), QApplication::font().pixelSize());
    EXPECT_EQ(tile.upLoadButton()->text().toStdString(), "上 传");
}
