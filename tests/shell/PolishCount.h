#pragma once

#include <QApplication>
#include <QHash>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QWidget>

#include <string>

// The application's style for as long as it lives, counting each widget's
// polishes: a style sheet's polish goes through it too, so a widget restyled
// after it was styled once is counted twice.
class PolishCount : public QProxyStyle {
public:
    // Made in place of the application's style, owned by the application.
    static PolishCount* install() {
        const QString name = QApplication::style()->objectName();
        auto* count = new PolishCount(QStyleFactory::create(name), name);
        QApplication::setStyle(count);
        return count;
    }
    // Puts a plain style of the same kind back; deletes this.
    void uninstall() { QApplication::setStyle(QStyleFactory::create(baseName)); }

    void polish(QWidget* widget) override {
        ++counts[widget];
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;

    // "class name" of root's widgets polished more than once, with their counts.
    std::string polishedAgain(const QWidget* root) const {
        std::string again;
        QList<const QWidget*> widgets{root};
        for (const QWidget* child : root->findChildren<QWidget*>()) widgets << child;
        for (const QWidget* widget : widgets) {
            if (counts.value(widget) <= 1) continue;
            again += std::string(widget->metaObject()->className()) + " " + widget->objectName().toStdString() + " x" +
                     std::to_string(counts.value(widget)) + "; ";
        }
        return again;
    }

    QHash<const QWidget*, int> counts;

private:
    PolishCount(QStyle* base, QString baseName) : QProxyStyle(base), baseName(std::move(baseName)) {}
    QString baseName;
};
