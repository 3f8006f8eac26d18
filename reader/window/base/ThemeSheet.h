#pragma once

#include <QString>

#include <functional>

class PageStyle;
class QWidget;

// A window's sheet that holds the rules of every theme at once, each under
// the theme's name in a property of the window. Set once, it lets a theme
// switch polish again only the widgets the rules are for: a new sheet on the
// window would polish every widget below it again, and send each a style
// change, though only a few of them look different.
class ThemeSheet {
public:
    // The window property the rules select on.
    static const char* const Property;

    // For each theme, its block of declarations (body) for the window and the
    // widgets of the class (className, "QDialog" say) within it.
    static QString make(const QString& className, const std::function<QString(const PageStyle&)>& body);
    // Puts the window in the theme: the window, and the widgets of the class
    // within it with their parts, are restyled as a new sheet would restyle
    // them (those not polished yet take the theme when they are); nothing
    // when the window is in that theme already.
    static void select(QWidget* window, const QString& className, const QString& themeId);
};
