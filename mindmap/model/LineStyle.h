#pragma once

#include <QObject>
#include <QString>

// The style of the curve that joins a node to its parent.
class LineStyle : public QObject {
    Q_OBJECT
public:
    LineStyle() = default;

    QString color;
    int thickness = 4;
    // Kept only so that a file keeps them across a save.
    int type = 1;
    int state = 1;
};
