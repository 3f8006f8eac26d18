#pragma once

#include <QObject>
#include <QString>

// The text style of one node. An empty colour or typeface means the theme's or
// the default font's.
class NodeStyle : public QObject {
    Q_OBJECT
public:
    static const int DefaultFontSize;

    NodeStyle() = default;

    // True when nothing differs from a new style; the file then leaves it out.
    bool allDefault() const;

    int fontSize = DefaultFontSize;
    QString typeface;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QString color;
    QString background;
};
