#include "shell/main/FunctionIntroduction.h"
#include "shell/main/IntroductionLines.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <utility>

namespace {

// A white panel holding one column, as the introduction panel's content.
std::unique_ptr<QWidget> panel(int width) {
    auto widget = std::make_unique<QWidget>();
    widget->setStyleSheet(QStringLiteral(" QWidget { background:#FFF;  border:0px;  border-radius:0px; }"));
    auto* column = new QVBoxLayout(widget.get());
    column->setContentsMargins(20, 30, 20, 40);
    column->setSpacing(IntroductionLines::Spacing);
    widget->setFixedWidth(width);
    return widget;
}

QImage shown(QWidget* widget) {
    widget->setFixedHeight(widget->heightForWidth(widget->width()));
    return widget->grab().toImage();
}

const QColor LineColour("#515151");
const QColor HeadingColour("#1D1D27");

// The heading unwrapped at 20 points, then every line of the introduction
// wrapped at 11 points, in the lines' colour or the section headings'.
QVector<IntroductionLines::Line> introduction() {
    QFont heading;
    heading.setPointSize(20);
    QFont text;
    text.setPointSize(11);
    QVector<IntroductionLines::Line> lines{{QStringLiteral("功能介绍"), heading, QColor(), false}};
    for (const FunctionIntroduction::Shown& line : FunctionIntroduction::numberedLines())
        lines.append({line.text, text, line.heading ? HeadingColour : LineColour, true});
    return lines;
}

}  // namespace

// The lines are placed and drawn pixel for pixel as a column of labels, one
// per line, would show them (a section heading a rich-text label in its
// colour): wide enough for each line, and so narrow that most wrap.
TEST(IntroductionLinesTest, ShowsWhatAColumnOfLabelsShows) {
    const QVector<IntroductionLines::Line> lines = introduction();
    for (int width : {400, 150}) {
        auto labels = panel(width);
        for (const IntroductionLines::Line& line : lines) {
            auto* label = new QLabel(labels.get());
            if (line.colour == HeadingColour) {
                label->setTextFormat(Qt::RichText);
                label->setText(QStringLiteral("<font color='#1D1D27'>%1 </font>").arg(line.text));
            } else {
                label->setTextFormat(Qt::PlainText);
                label->setText(line.text);
                if (line.colour.isValid()) label->setStyleSheet(QStringLiteral(" QLabel { color : #515151; } "));
            }
            label->setFont(line.font);
            label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            label->setWordWrap(line.wrap);
            labels->layout()->addWidget(label);
        }
        auto painted = panel(width);
        painted->layout()->addWidget(new IntroductionLines(lines, painted.get()));

        const QImage expected = shown(labels.get());
        const QImage actual = shown(painted.get());
        EXPECT_EQ(actual.size(), expected.size()) << "width " << width;
        EXPECT_TRUE(actual == expected) << "width " << width;
    }
}

// Lines given a drawing made on another thread over their white ground show
// what they draw themselves: in their panel, and drawn alone at their
// device's edge, or drawn for another width, by their own drawing.
TEST(IntroductionLinesTest, ADrawingMadeOnAnotherThreadShowsWhatTheLinesDraw) {
    const QVector<IntroductionLines::Line> lines = introduction();
    struct Case {
        int drawnWidth;
        bool alone;
    };
    for (const Case& shownAs : {Case{360, false}, Case{300, false}, Case{360, true}}) {
        auto own = panel(400);
        auto* ownLines = new IntroductionLines(lines, own.get());
        own->layout()->addWidget(ownLines);
        auto given = panel(400);
        auto* drawn = new IntroductionLines(lines, given.get());
        const QFont font = QApplication::font();
        const QColor text = drawn->palette().color(drawn->foregroundRole());
        const int dpi = drawn->logicalDpiY();
        const int width = shownAs.drawnWidth;
        drawn->setDrawing(std::async(std::launch::async, [&lines, width, font, text, dpi] {
                              return IntroductionLines::draw(lines, width, font, text, dpi, Qt::white);
                          }).share());
        given->layout()->addWidget(drawn);

        const QImage expected = shown(own.get());
        const QImage actual = shown(given.get());
        EXPECT_EQ(actual.size(), expected.size()) << "drawn at " << width;
        EXPECT_TRUE(actual == expected) << "drawn at " << width;
        if (shownAs.alone) {
            EXPECT_TRUE(drawn->grab().toImage() == ownLines->grab().toImage()) << "alone";
        }
    }
}

// The drawing's picture is for the first paint only: the lines let it go
// there, and a later paint shows the same, drawn by the lines themselves.
TEST(IntroductionLinesTest, TheDrawingsPictureGoesAfterTheFirstPaint) {
    const QVector<IntroductionLines::Line> lines = introduction();
    auto given = panel(400);
    auto* drawn = new IntroductionLines(lines, given.get());
    IntroductionLines::Drawing made = IntroductionLines::draw(
        lines, 360, QApplication::font(), drawn->palette().color(drawn->foregroundRole()), drawn->logicalDpiY(),
        Qt::white);
    const QImage picture = made.picture;
    {
        std::promise<IntroductionLines::Drawing> ready;
        ready.set_value(std::move(made));
        drawn->setDrawing(ready.get_future().share());
    }
    given->layout()->addWidget(drawn);

    const QImage first = shown(given.get());
    EXPECT_TRUE(picture.isDetached());
    EXPECT_TRUE(shown(given.get()) == first);
}

// The filled panel paints its white ground once: the parts inside it (the
// scroll area, its viewport, the content and the lines) fill none of their
// own over it.
TEST(IntroductionLinesTest, TheFilledPanelAloneFillsItsGround) {
    QWidget panel;
    panel.resize(FunctionIntroduction::width(QString()), 600);
    FunctionIntroduction::fill(&panel, QString(), QString());
    panel.show();
    const auto ground = [](QWidget* widget) {
        QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    QImage white(panel.size(), QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    EXPECT_TRUE(ground(&panel) == white);
    const QList<QWidget*> parts = panel.findChildren<QWidget*>();
    ASSERT_GE(parts.size(), 4);
    // A ground would cover the corner, where no text reaches.
    for (QWidget* part : parts) {
        if (!part->isVisible() || part->size().isEmpty()) continue;
        const QImage drawn = ground(part);
        EXPECT_EQ(drawn.pixel(drawn.width() - 1, drawn.height() - 1), 0u)
            << part->metaObject()->className() << " " << part->width() << "x" << part->height();
    }
}
