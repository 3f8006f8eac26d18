#include "reader/window/base/ThemeSheet.h"

#include "app/foundation/theme/PageStyle.h"
#include "app/foundation/theme/ThemeService.h"

#include <QCoreApplication>
#include <QEvent>
#include <QStyle>
#include <QVariant>
#include <QWidget>

const char* const ThemeSheet::Property = "lumenaryTheme";

QString ThemeSheet::make(const QString& className, const std::function<QString(const PageStyle&)>& body)
{
    QString sheet;
    const QMap<QString, PageStyle*>& styles = *ThemeService::getPageStyleMap();
    for (auto it = styles.cbegin(); it != styles.cend(); ++it) {
        const QString selected = QStringLiteral("[%1=\"%2\"]").arg(QLatin1String(Property), it.key());
        sheet += QStringLiteral(" %1%2, *%2 %1 { %3 }").arg(className, selected, body(*it.value()));
    }
    return sheet;
}

namespace {

// As a new sheet does: polished again (the style drops the rules it kept for
// the widget first), parents before children so that each child's colours go
// over its parent's new ones; then told, children first, so that a scroll
// area lays its bars out at their styled sizes. A widget not polished yet
// takes the theme when it is.
void restyleTree(QWidget* widget, bool withChildren)
{
    const bool polished = widget->testAttribute(Qt::WA_WState_Polished);
    if (polished) widget->style()->polish(widget);
    if (withChildren) {
        for (QObject* child : widget->children()) {
            if (child->isWidgetType()) restyleTree(static_cast<QWidget*>(child), true);
        }
    }
    if (polished) {
        QEvent change(QEvent::StyleChange);
        QCoreApplication::sendEvent(widget, &change);
    }
}

}  // namespace

void ThemeSheet::select(QWidget* window, const QString& className, const QString& themeId)
{
    if (window->property(Property).toString() == themeId) {
        return;
    }
    window->setProperty(Property, themeId);
    // Only the rules for the class name the property: the window itself, and
    // the widgets of the class within it (pop-ups, whose parts take their
    // colours over theirs) with all their parts.
    restyleTree(window, false);
    const QByteArray name = className.toLatin1();
    for (QWidget* child : window->findChildren<QWidget*>()) {
        if (child->inherits(name.constData())) restyleTree(child, true);
    }
}
