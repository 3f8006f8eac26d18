#include "app/foundation/widget/Button.h"
#include "shell/shelf/BookWholeWidget.h"
#include "shell/shelf/ShelfCoverCache.h"
#include "shell/shelf/ShelfTile.h"
#include "tests/shell/shelf/ShelfFixture.h"
#include "tests/shell/shelf/TextDrawingCount.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

class ShelfTileTest : public ShelfFixture {};

// The upload button's Chinese text is drawn in the tile's face at the
// application's default size, not in the default face through its fallbacks.
TEST_F(ShelfTileTest, TheUploadButtonUsesTheTilesFaceAtTheDefaultSize) {
    const QString face = QStringLiteral("WenQuanYi Micro Hei");
    ShelfTile tile(face, nullptr);
    const QFont font = tile.upLoadButton()->font();
    EXPECT_EQ(font.family().toStdString(), face.toStdString());
    EXPECT_EQ(font.pointSizeF(), QApplication::font().pointSizeF());
    EXPECT_EQ(font.pixelSize(), QApplication::font().pixelSize());
    EXPECT_EQ(tile.upLoadButton()->text().toStdString(), "上 传");
}

// A tile makes the transfer-row parts it shows and no others: the window's
// first show would polish them all, shown or not.
TEST_F(ShelfTileTest, OnlyTheTransferRowPartsShownAreMade) {
    struct Case {
        const char* name;
        int isDownLoad;
        int isUpLoad;
        int transferStatus;
        const char* made;
    };
    const Case cases[] = {
        {"kept here and in the cloud", 1, 1, 0, ""},
        {"here only", 1, 0, 0, "Button"},
        {"in the cloud only", 0, 1, 0, "Button"},
        {"not uploaded", 1, 0, 1, "QLabel"},
        {"transferring", 1, 1, 3, "QProgressBar"},
    };
    int bookId = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileEntity* item = cached(bookId++, QString::fromLatin1(c.name), 5, 1, c.isDownLoad, c.isUpLoad);
        item->transferStatus = c.transferStatus;
        ShelfTile tile(QString(), nullptr);
        tile.bind(item);
        tile.show();
        QStringList made;
        for (QWidget* part : tile.button()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
            made << QString::fromLatin1(part->metaObject()->className());
        EXPECT_EQ(made.join(' ').toStdString(), c.made);
    }
}

// The tile draws its cover itself, on its shadow, as a label holding the
// picture drew it there: own covers, opaque and see-through, and type pictures.
TEST_F(ShelfTileTest, TheCoverShowsWhatALabelWithItsPictureShows) {
    cached(1, "own cover", 5, 2)->coverPath = storedCover("cover");
    cached(2, "epub", 5, 2);
    cached(3, "map", 4, 2);
    cached(4, "font", 2, 2);
    // A see-through cover shows the shadow under it.
    QImage clear(150, 200, QImage::Format_ARGB32);
    clear.fill(QColor(200, 40, 40, 120));
    const QString clearName = md5("clear") + ".png";
    ASSERT_TRUE(clear.save(libraryFile("reader/btp/" + clearName), "PNG"));
    cached(5, "see-through cover", 5, 2)->coverPath = "reader/btp//" + clearName;
    shelf->showUserFileShelf(2);
    shelf->grid()->coverCache()->waitForReads();
    const QColor ground(238, 238, 243);
    for (int id = 1; id <= 5; ++id) {
        ShelfTile* shown = tile(id);
        ASSERT_TRUE(shown);
        ASSERT_FALSE(shown->shownPixmap().isNull()) << id;
        EXPECT_EQ(shown->shownPixmap().hasAlphaChannel(), id == 5) << id;
        for (const QLabel* label : shown->findChildren<QLabel*>())
            EXPECT_TRUE(label->pixmap(Qt::ReturnByValue).isNull()) << id;

        QImage own(shown->size(), QImage::Format_ARGB32_Premultiplied);
        own.fill(ground);
        shown->render(&own, QPoint(), QRegion(), QWidget::RenderFlags());

        QImage expected(shown->size(), QImage::Format_ARGB32_Premultiplied);
        expected.fill(ground);
        QPainter painter(&expected);
        painter.drawPixmap(shown->cover()->pos() - QPoint(10, 10), ShelfTile::coverShadow());
        painter.end();
        QLabel label;
        label.setPixmap(shown->shownPixmap());
        label.setGeometry(shown->cover()->geometry());
        label.render(&expected, shown->cover()->pos(), QRegion(), QWidget::RenderFlags());
        EXPECT_EQ(own, expected) << id;
    }
}

// The shadow, put together from its corners, is the rings drawn whole.
TEST_F(ShelfTileTest, TheShadowIsItsRingsDrawnWhole) {
    QPixmap whole(170, 220);
    whole.fill(Qt::transparent);
    QPainter painter(&whole);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int ring = 0; ring < 10; ++ring) {
        QColor grey(Qt::gray);
        grey.setAlpha(6 + ring * 4);
        painter.setBrush(grey);
        painter.drawRoundedRect(QRectF(ring, ring, whole.width() - 2 * ring, whole.height() - 2 * ring), 10 - ring,
                                10 - ring);
    }
    painter.end();
    EXPECT_EQ(ShelfTile::coverShadow().toImage(), whole.toImage());
}

// Two tiles in different faces take turns with the same names: each shows
// each name as fitted for its own face, drawn from its own layout.
TEST_F(ShelfTileTest, ANameIsFittedToEachTilesFace) {
    const QString names[] = {
        QStringLiteral("Generated book number 1234 with a much longer title that runs on and on and on"),
        QStringLiteral("Moonlit harbor"),
        QStringLiteral("月光港湾：一本名字很长很长的中文书，长得要在书架上截断才放得下的那一种书名"),
    };
    QWidget grid;
    grid.resize(400, 300);
    ShelfTile mono(QStringLiteral("DejaVu Sans Mono"), nullptr, &grid);
    ShelfTile serif(QStringLiteral("DejaVu Serif"), nullptr, &grid);
    TextDrawingCount style;
    for (ShelfTile* shown : {&mono, &serif}) shown->nameLabel()->setStyle(&style);
    FileEntity item;
    item.bookId = 7;
    item.bookType = 5;
    QStringList fits[2];
    for (int round = 0; round < 2; ++round) {
        for (const QString& name : names) {
            item.bookName = name;
            for (int which = 0; which < 2; ++which) {
                ShelfTile* shown = which == 0 ? &mono : &serif;
                shown->bind(&item);
                const QFontMetrics metrics(shown->nameLabel()->font());
                const QString fitted = metrics.horizontalAdvance(name) >= 420
                                           ? metrics.elidedText(name, Qt::ElideRight, 420)
                                           : name;
                EXPECT_EQ(shown->nameLabel()->text(), fitted) << which << name.toStdString();
                const bool centred = metrics.horizontalAdvance(fitted) <= 134;
                EXPECT_EQ(bool(shown->nameLabel()->alignment() & Qt::AlignHCenter), centred) << which;
                if (round == 0) fits[which] << fitted;

                QLabel label;
                label.setGeometry(shown->nameLabel()->geometry());
                label.setStyleSheet(shown->nameLabel()->styleSheet());
                label.setFont(shown->nameLabel()->font());
                label.setTextFormat(Qt::PlainText);
                label.setWordWrap(true);
                label.setAlignment(centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
                label.setText(fitted);
                QImage drawn(label.size(), QImage::Format_ARGB32_Premultiplied);
                QImage expected(label.size(), QImage::Format_ARGB32_Premultiplied);
                drawn.fill(Qt::white);
                expected.fill(Qt::white);
                shown->nameLabel()->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
                label.render(&expected, QPoint(), QRegion(), QWidget::DrawChildren);
                EXPECT_EQ(drawn, expected) << which << name.toStdString();
            }
        }
    }
    // The faces fit the long Latin name differently: a fit kept for one face
    // is not the other's (the Chinese one falls back to the same face in both).
    EXPECT_NE(fits[0].at(0), fits[1].at(0));
    EXPECT_EQ(style.count, 0);
}
