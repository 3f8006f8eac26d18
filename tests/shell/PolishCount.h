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
    // The application's style while it lives (a member of a test's fixture
    // counts from before the fixture's set-up to after its tear-down).
    class Installed {
    public:
        Installed() {
            const QString name = QApplication::style()->objectName();
            count = new PolishCount(QStyleFactory::create(name));
            QApplication::setStyle(count);
            plainName = name;
        }
        // A plain style of the same kind back; the application deletes this one.
        ~Installed() { QApplication::setStyle(QStyleFactory::create(plainName)); }
        PolishCount* operator->() const { return count; }

    private:
        PolishCount* count = nullptr;
        QString plainName;
    };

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
    explicit PolishCount(QStyle* base) : QProxyStyle(base) {}
};
