#include "shell/shelf/ShelfTileName.h"

#include "app/foundation/paint/PlainTextRun.h"

#include <QCache>
#include <QEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPair>
#include <QPicture>
#include <QPixmap>
#include <QtMath>

#include <algorithm>

namespace {
constexpr int NameWidth = 420;
constexpr int CentredNameWidth = 134;
constexpr int FitsKept = 4096;
const QString OwnSheet = QStringLiteral(" QLabel { border:none;padding:0px;background:transparent; color:#342d25; }");

// Face key and name -> the text shown and its advance.
using Fit = QPair<QString, int>;
QCache<QString, Fit>& fits() {
    static QCache<QString, Fit> cache(FitsKept);
    return cache;
}
}  // namespace

ShelfTileName::ShelfTileName(QWidget* parent) : LabelWidget(qint64(0), parent), faceKey(font().key()) {
    setStyleSheet(OwnSheet);
}

void ShelfTileName::showName(const QString& name) {
    Fit fit;
    if (!name.isEmpty()) {
        const QString key = faceKey + QLatin1Char('\n') + name;
        if (const Fit* known = fits().object(key)) {
            fit = *known;
        } else {
            const QFontMetrics metrics(font());
            fit = {name, metrics.horizontalAdvance(name)};
            if (fit.second >= NameWidth) {
                fit.first = metrics.elidedText(name, Qt::ElideRight, NameWidth);
                fit.second = metrics.horizontalAdvance(fit.first);
            }
            fits().insert(key, new Fit(fit));
        }
    }
    if (text() != fit.first) setText(fit.first);
    setAlignment(fit.second <= CentredNameWidth ? Qt::AlignHCenter | Qt::AlignTop : Qt::AlignLeft | Qt::AlignTop);
}

bool ShelfTileName::event(QEvent* event) {
    // Under its own sheet the ground stays bare (no border, a transparent
    // background): the style's fill of it, a rounded path from the grid's
    // sheet at every paint, is skipped. Another sheet is drawn as it says;
    // a sheet set before the widget is polished is seen at its polish.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        setAttribute(Qt::WA_NoSystemBackground, styleSheet() == OwnSheet);
    return LabelWidget::event(event);
}

void ShelfTileName::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        faceKey = font().key();
        laidOut = false;
    }
    LabelWidget::changeEvent(event);
}

void ShelfTileName::resizeEvent(QResizeEvent* event) {
    laidOut = false;
    LabelWidget::resizeEvent(event);
}

bool ShelfTileName::drawsItself() const {
    const Qt::Alignment horizontal = alignment() & Qt::AlignHorizontal_Mask;
    const QFont face = font();
    return textFormat() == Qt::PlainText && wordWrap() && isEnabled() && !buddy()
           && !(textInteractionFlags() & (Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard))
           && (alignment() & Qt::AlignVertical_Mask) == Qt::AlignTop
           && (horizontal == Qt::AlignLeft || horizontal == Qt::AlignHCenter) && frameWidth() == 0 && margin() == 0
           && indent() <= 0 && contentsRect() == rect() && pixmap(Qt::ReturnByValue).isNull() && !movie()
           && picture(Qt::ReturnByValue).isNull() && !face.underline() && !face.overline() && !face.strikeOut();
}

void ShelfTileName::layOut() {
    // Lines as the label's text drawing places them: wrapped at word
    // boundaries to the width, each on a whole pixel below the one before
    // (with the face's leading), none after the first that reaches the foot.
    const QFont face(font(), this);
    layout.setFont(face);
    layout.setText(text());
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    simpleText = PlainTextRun::holds(text());
    laidAlignment = alignment();
    laidOut = true;
    if (!simpleText || text().isEmpty()) {
        layout.clearLayout();
        return;
    }
    const qreal leading = QFontMetricsF(face).leading();
    qreal bottom = -leading;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(std::max(0, width()));
        bottom = qCeil(bottom + leading);
        line.setPosition(QPointF(0, bottom));
        bottom += line.ascent() + line.descent();
        if (bottom >= height()) break;
    }
    layout.endLayout();
    if (!(alignment() & Qt::AlignHCenter)) return;
    for (int index = 0; index < layout.lineCount(); ++index) {
        QTextLine line = layout.lineAt(index);
        line.setPosition(QPointF((width() - line.horizontalAdvance()) / 2, line.y()));
    }
}

void ShelfTileName::paintEvent(QPaintEvent* event) {
    if (!drawsItself()) {
        LabelWidget::paintEvent(event);
        return;
    }
    if (!laidOut || laidAlignment != alignment() || layout.text() != text()) layOut();
    if (!simpleText) {
        LabelWidget::paintEvent(event);
        return;
    }
    if (layout.lineCount() == 0) return;
    QPainter painter(this);
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    for (int index = 0; index < layout.lineCount(); ++index) layout.lineAt(index).draw(&painter, QPointF());
}
