#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

class QDialog;
class QLabel;
class QWidget;

// A short text that pops up near a point and fades out. The pop-up is built
// once and reused; a new hint while one fades starts a second fade on the
// same pop-up, and whichever ends first closes it.
class HintService : public QObject {
    Q_OBJECT
public:
    HintService(QWidget* widget, QObject* parent = nullptr);

    void setHintStyle(QString widgetStyle, QString labelStyle);
    // The label's sheet alone, for a widget that sets its own sheet after.
    void setHintLabelStyle(const QString& labelStyle);
    void setHintFontName(QString family);

    QDialog* getDialog() const { return dialog; }
    QLabel* getLabel() const { return label; }

public slots:
    // At the global mouse position.
    void showHint(QString message, int m = 2000);
    // Top-left corner 10 pixels above point, fading over m milliseconds.
    void showHint(QString message, QPoint point, int m = 2000);

private:
    QWidget* widget;
    QDialog* dialog;
    QLabel* label;
};
