#pragma once

#include <QObject>
#include <QSize>
#include <QString>

class QLabel;

class LabelService : public QObject {
    Q_OBJECT
public:
    LabelService() = default;

    // The label shows the picture at path scaled to size (aspect ratio
    // ignored); a missing picture leaves it without one.
    static void setLabelBackground(QString path, QSize size, QLabel* label);
    // The same at the label's current size.
    static void setLabelBackground(QString path, QLabel* label);
};
