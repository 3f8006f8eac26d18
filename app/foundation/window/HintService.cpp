/*
 * Shows short messages in one translucent dialog built in the constructor. A hint sets the label's
 * text, moves and shows the dialog, then animates its window opacity down to 0 and closes it. Only
 * the animation is made anew for each hint.
 */
#include "app/foundation/window/HintService.h"

#include "app/foundation/system/SystemService.h"
#include "app/foundation/widget/GridLayout.h"
#include "app/foundation/window/WindowService.h"

#include <QCursor>
#include <QDialog>
#include <QEasingCurve>
#include <QFont>
#include <QLabel>
#include <QPropertyAnimation>

HintService::HintService(QWidget* widget, QObject* parent)
    : QObject(parent), widget(widget), dialog(new QDialog(widget)), label(new QLabel) {
    dialog->setWindowFlags(dialog->windowFlags() | Qt::FramelessWindowHint);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setFixedHeight(40);
    auto* outer = new GridLayout(5, 0);
    dialog->setLayout(outer);
    auto* inner = new GridLayout(5, 0);
    if (SystemService::getOSName() == SystemService::Windows) {
        auto* shadow = new QWidget;
        shadow->setFixedHeight(30);
        WindowService::dropShadowWindow(shadow);
        shadow->setLayout(inner);
        outer->addWidget(shadow, 0, 0);
    } else {
        outer->addLayout(inner, 0, 0);
    }
    inner->addWidget(label, 0, 0);
}

// Replaces the widget's whole sheet, so rules set on it before are lost unless widgetStyle repeats
// them.
void HintService::setHintStyle(QString widgetStyle, QString labelStyle) {
    // The pop-up is the widget's child, so the widget's sheet reaches it.
    if (widget) widget->setStyleSheet(widgetStyle);
    setHintLabelStyle(labelStyle);
}

void HintService::setHintLabelStyle(const QString& labelStyle) { label->setStyleSheet(labelStyle); }

void HintService::setHintFontName(QString family) {
    // Starts from the default font: a size or weight set on the label before does not carry over.
    QFont font;
    font.setFamily(family);
    label->setFont(font);
}

void HintService::showHint(QString message, int m) { showHint(message, QCursor::pos(), m); }

void HintService::showHint(QString message, QPoint point, int m) {
    label->setText(message);
    dialog->move(point.x(), point.y() - 10);
    // The last fade may have left the dialog at opacity 0.
    dialog->setWindowOpacity(1.0);
    dialog->show();
    auto* fade = new QPropertyAnimation(dialog, "windowOpacity", this);
    fade->setDuration(m);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    // Linear: with m at 2000 the opacity is 0.5 after 1000 milliseconds.
    fade->setEasingCurve(QEasingCurve::Linear);
    connect(fade, &QPropertyAnimation::finished, dialog, &QDialog::close);
    // The animation deletes itself at its end, so no pointer to it is kept.
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}
