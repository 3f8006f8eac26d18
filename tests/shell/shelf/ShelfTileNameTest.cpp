#include "app/foundation/widget/LabelWidget.h"
#include "shell/shelf/ShelfTileName.h"
#include "tests/shell/shelf/TextDrawingCount.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <functional>

#include <gtest/gtest.h>

namespace {
// The sheets a tile's name lies under on the shelf: the grid's, then its own.
const QString GridSheet =
    QStringLiteral("QWidget { background:transparent; border-image:none; border-bottom-right-radius: 5px; } ");
const QString NameSheet = QStringLiteral(" QLabel { border:none;padding:0px;background:transparent; color:#342d25; }");

// A tile's name beside the label it replaces, both styled and placed as on
// a tile, each counting the texts it has the style draw.
class ShelfTileNameTest : public ::testing::Test {
protected:
    QWidget grid;
    TextDrawingCount nameStyle;
    TextDrawingCount labelStyle;
    ShelfTileName* name = nullptr;
    LabelWidget* label = nullptr;

    void SetUp() override {
        grid.setStyleSheet(GridSheet);
        grid.resize(400, 300);
        make();
    }

    // A fresh pair, set as on a tile.
    void make() {
        delete name;
        delete label;
        name = new ShelfTileName(&grid);
        label = new LabelWidget(qint64(0), &grid);
        QFont face(QStringLiteral("WenQuanYi Micro Hei"));
        face.setPixelSize(16);
        for (QLabel* shown : {static_cast<QLabel*>(name), static_cast<QLabel*>(label)}) {
            shown->setGeometry(0, 210, 160, 70);
            shown->setStyleSheet(NameSheet);
            shown->setTextFormat(Qt::PlainText);
            shown->setWordWrap(true);
            shown->setFont(face);
        }
        name->setStyle(&nameStyle);
        label->setStyle(&labelStyle);
    }

    // The label showing what the name shows, as the name shows it.
    void copyToLabel() {
        label->setTextFormat(name->textFormat());
        label->setText(name->text());
        label->setAlignment(name->alignment());
    }

    static QImage drawn(QWidget* widget) {
        // Over an opaque ground, so that any difference in coverage shows.
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(238, 238, 243));
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

struct NameCase {
    const char* what;
    const char* name;
};

// Centred and left-aligned names, wrapped at word boundaries and between
// ideographs, a word wider than the tile, names elided at the widest fit,
// and characters a label could take for markup or a mnemonic.
const NameCase Names[] = {
    {"short, centred", "Short"},
    {"one line at the centring bound", "Generated book"},
    {"long, wrapped, left-aligned", "Generated book number 1234 with a longer title"},
    {"a word wider than the tile", "Supercalifragilisticexpialidocious and more"},
    {"elided", "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},
    {"CJK, wrapped", "Debian 参考手册：系统管理员手册的中文译本与附录"},
    {"CJK, elided", "这是一本名字非常非常长的中文电子书，它的名字长到在书架上放不下，只能截断显示出来给读者看看吧"},
    {"markup and ampersand", "<b>Tom</b> & Jerry &amp; friends"},
    {"spaces around", "  padded name  "},
};
}  // namespace

TEST_F(ShelfTileNameTest, DrawsWhatTheLabelDrewFromItsOwnLayout) {
    for (const NameCase& c : Names) {
        name->showName(QString::fromUtf8(c.name));
        copyToLabel();
        nameStyle.count = 0;
        labelStyle.count = 0;
        EXPECT_EQ(drawn(name), drawn(label)) << c.what;
        EXPECT_EQ(nameStyle.count, 0) << c.what;
        EXPECT_GT(labelStyle.count, 0) << c.what;
    }
}

TEST_F(ShelfTileNameTest, FitsANameAsTheTileDid) {
    const QFontMetrics metrics(name->font());
    for (const NameCase& c : Names) {
        const QString full = QString::fromUtf8(c.name);
        name->showName(full);
        const int advance = metrics.horizontalAdvance(full);
        const QString fitted = advance >= 420 ? metrics.elidedText(full, Qt::ElideRight, 420) : full;
        EXPECT_EQ(name->text(), fitted) << c.what;
        const bool centred = metrics.horizontalAdvance(fitted) <= 134;
        EXPECT_EQ(name->alignment(), centred ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop)
            << c.what;
    }
    name->showName(QString());
    EXPECT_TRUE(name->text().isEmpty());
}

TEST_F(ShelfTileNameTest, UnusualNamesAndSettingsDrawAsTheLabelDraws) {
    struct Case {
        const char* what;
        std::function<void(QLabel*)> set;
    };
    const Case cases[] = {
        {"rich text", [](QLabel* l) { l->setTextFormat(Qt::RichText); l->setText(QStringLiteral("<b>bold</b> name")); }},
        {"line breaks and tabs", [](QLabel* l) { l->setText(QStringLiteral("first\nsecond\tthird")); }},
        {"right to left", [](QLabel* l) { l->setText(QStringLiteral("كتاب عربي طويل الاسم")); }},
        {"vertically centred", [](QLabel* l) { l->setText(QStringLiteral("Middle")); l->setAlignment(Qt::AlignCenter); }},
        {"right-aligned", [](QLabel* l) { l->setText(QStringLiteral("Right")); l->setAlignment(Qt::AlignRight); }},
        {"a margin", [](QLabel* l) { l->setText(QStringLiteral("Inset name")); l->setMargin(7); }},
        {"an indent", [](QLabel* l) { l->setText(QStringLiteral("Indented name")); l->setIndent(9); }},
        {"not wrapped", [](QLabel* l) { l->setText(QStringLiteral("One line that runs on")); l->setWordWrap(false); }},
        {"disabled", [](QLabel* l) { l->setText(QStringLiteral("Greyed")); l->setEnabled(false); }},
        {"a ground of another sheet", [](QLabel* l) {
             l->setStyleSheet(QStringLiteral("QLabel { background:#FFCC00; color:#342d25; }"));
             l->setText(QStringLiteral("On yellow"));
         }},
        {"underlined face", [](QLabel* l) {
             QFont face = l->font();
             face.setUnderline(true);
             l->setFont(face);
             l->setText(QStringLiteral("Underlined"));
         }},
    };
    for (const Case& c : cases) {
        make();
        for (QLabel* shown : {static_cast<QLabel*>(name), static_cast<QLabel*>(label)}) c.set(shown);
        EXPECT_EQ(drawn(name), drawn(label)) << c.what;
    }
}

// A name changed under the widget, through the label's own setters, is laid
// out again before it is drawn.
TEST_F(ShelfTileNameTest, DrawsTheCurrentTextFontAndSize) {
    name->showName(QStringLiteral("A first name for the tile"));
    drawn(name);
    name->setText(QStringLiteral("Another"));
    name->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    copyToLabel();
    EXPECT_EQ(drawn(name), drawn(label));
    for (QLabel* shown : {static_cast<QLabel*>(name), static_cast<QLabel*>(label)}) {
        QFont face(QStringLiteral("DejaVu Serif"));
        face.setPixelSize(20);
        shown->setFont(face);
        shown->resize(120, 90);
    }
    EXPECT_EQ(drawn(name), drawn(label));
    EXPECT_EQ(nameStyle.count, 0);
}
