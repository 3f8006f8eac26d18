/*
 * Builds a frameless window's row of three buttons in one of two looks and carries out their
 * clicks on the window. Building a row sets hoverLook, replaces the three held buttons and
 * connects them through wire(). After that the full screen toggle picks its picture by the look,
 * and the row's enter and leave signals fill and blank the hover look's pictures. The static
 * helpers for shadows, dialog placement and showing use none of this state.
 */
#include "app/foundation/window/WindowService.h"

#include "app/foundation/pixmap/PixmapService.h"
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/HBoxLayout.h"
#include "app/foundation/widget/Widget.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

const char* const WindowService::WinClosePicture = ":/reader/reader/windows_close_1.png";
const char* const WindowService::WinMaxPicture = ":/reader/reader/windows_max_1.png";
const char* const WindowService::WinMinPicture = ":/reader/reader/windows_min_1.png";
const char* const WindowService::WinRestorePicture = ":/reader/reader/windows_restore_1.png";
const char* const WindowService::MacClosePicture = ":/reader/reader/mac_close.png";
const char* const WindowService::MacMaxPicture = ":/reader/reader/mac_max.png";
const char* const WindowService::MacMinPicture = ":/reader/reader/mac_min.png";
const char* const WindowService::MacRestorePicture = ":/reader/reader/mac_restore.png";

namespace {

const QString HoverGrey = "#C1C1C1";
const QString CloseRed = "#ED1941";

// The first argument is the style sheet's type selector, so "QLabel" with CloseRed gives one rule
// for QLabel and one for QLabel::hover with the red background.
QString buttonStyle(const QString& widget, const QString& hover) {
    return " " + widget + " { background:#eff1f4; border-radius: 0px; border:none; }  " + widget +
           "::hover { background:" + hover + "; border-radius: 0px; border:none; }";
}

// The hover look's pictures at its icon size; none while that size is unknown.
QPixmap iconPixmap(const QString& path, QSize size) {
    // A QSize is valid when neither side is negative: the initial (-1, -1) gives a null pixmap, 17
    // x 17 a scaled one.
    return size.isValid() ? PixmapService::makeScaledPixmap(path, size) : QPixmap();
}

}  // namespace

// The window is also the QObject parent, so it deletes this service; it must not be null, as the
// slots use it unchecked.
WindowService::WindowService(int buttonHeight, QWidget* window)
    : QObject(window), window(window), buttonHeight(buttonHeight) {}

// Defaulted here because unique_ptr needs the complete IconButton to delete it, and the header
// only declares that type.
WindowService::~WindowService() = default;

// Needs all three buttons made first. Closing goes through QWidget::close, so the window's close
// event can still refuse it.
void WindowService::wire() {
    connect(closeButton->button, &QPushButton::clicked, window, &QWidget::close);
    connect(maxButton->button, &QPushButton::clicked, this, &WindowService::fullScreenOrRestore);
    connect(minButton->button, &QPushButton::clicked, this, &WindowService::minimize);
}

QWidget* WindowService::makeWinWindowsManger() {
    hoverLook = false;
    auto* row = new QWidget;
    row->setFixedHeight(buttonHeight);
    row->setStyleSheet("QWidget { }");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    closeButton.reset(new IconButton(Button::makeButton(WinClosePicture, "close", QString())));
    maxButton.reset(new IconButton(Button::makeButton(WinMaxPicture, "max", QString())));
    minButton.reset(new IconButton(Button::makeButton(WinMinPicture, "min", QString())));
    wire();

    const QSize size(30, buttonHeight);
    for (IconButton* made : {minButton.get(), maxButton.get(), closeButton.get()})
        made->button->setFixedSize(size);
    for (IconButton* made : {maxButton.get(), closeButton.get()}) {
        // A label as large as the button lets the centred alignment place the picture in the
        // middle of that area.
        made->label->setFixedSize(size);
        made->label->setAlignment(Qt::AlignCenter);
    }
    minButton->button->setStyleSheet(buttonStyle("QPushButton", HoverGrey));
    maxButton->button->setStyleSheet(buttonStyle("QPushButton", HoverGrey));
    maxButton->label->setStyleSheet(buttonStyle("QLabel", HoverGrey));
    closeButton->button->setStyleSheet(buttonStyle("QPushButton", CloseRed));
    closeButton->label->setStyleSheet(buttonStyle("QLabel", CloseRed));

    // The layout is already set on row, so adding a button also makes row its parent.
    layout->addWidget(minButton->button, 0, Qt::AlignTop);
    layout->addWidget(maxButton->button, 0, Qt::AlignTop);
    layout->addWidget(closeButton->button, 0, Qt::AlignTop);
    return row;
}

QWidget* WindowService::makeMacWindowsManger() {
    hoverLook = true;
    auto* row = new Widget(nullptr);
    row->setFixedHeight(buttonHeight);
    auto* layout = new HBoxLayout(0, 10);
    row->setLayout(layout);
    // A 20 x 20 picture gives 17 x 17 icons. A picture that fails to load has size 0 x 0 and gives
    // (-3, -3), which iconPixmap answers with no picture.
    iconSize = PixmapService::makeScaledPixmap(MacClosePicture).size() - QSize(3, 3);
    // Raises negative sides to 0, so the buttons never get an invalid size.
    const QSize buttonSize = iconSize.expandedTo(QSize(0, 0));

    closeButton.reset(new IconButton(Button::makeToolButton(buttonSize, "close", QString())));
    maxButton.reset(new IconButton(Button::makeToolButton(buttonSize, "max", QString())));
    minButton.reset(new IconButton(Button::makeToolButton(buttonSize, "min", QString())));
    wire();

    layout->addWidget(closeButton->button, 0, Qt::AlignBottom);
    layout->addWidget(minButton->button, 0, Qt::AlignBottom);
    layout->addWidget(maxButton->button, 0, Qt::AlignBottom);
    // With this as the context object, the connection ends when the service is destroyed.
    connect(row, &Widget::enter, this, [this](QString name, qint64, QWidget* w, QEvent* e) {
        enterWindowManagerWidget(name, w, e);
    });
    connect(row, &Widget::leave, this, [this](QString name, qint64, QWidget* w, QEvent* e) {
        leaveWindowManagerWidget(name, w, e);
    });
    // Starts the row blank, as if the pointer had just left it. It must come after the buttons are
    // made, or the call would return at once or touch an earlier row's buttons.
    leaveWindowManagerWidget(QString(), row, nullptr);
    return row;
}

void WindowService::fullScreenOrRestore() {
    // Read before the change, since the picture must show the opposite action: leaving full screen
    // brings back the maximise picture.
    const bool wasFullScreen = window->isFullScreen();
    if (wasFullScreen)
        window->showNormal();
    else
        window->showFullScreen();
    // Without a row the window still toggles; there is just no picture to change.
    if (!maxButton) return;
    if (hoverLook) {
        maxButton->label->setPixmap(
            iconPixmap(wasFullScreen ? MacMaxPicture : MacRestorePicture, iconSize));
        // Blanks all three pictures, the one just set included; the next enter chooses again from
        // the window's state.
        leaveWindowManagerWidget(QString(), nullptr, nullptr);
    } else {
        const QString picture = wasFullScreen ? WinMaxPicture : WinRestorePicture;
        // Scaled without iconSize, which only the hover look's row sets.
        maxButton->label->setPixmap(PixmapService::makeScaledPixmap(picture));
    }
}

void WindowService::minimize() { window->showMinimized(); }

void WindowService::enterWindowManagerWidget(QString, QWidget*, QEvent*) {
    // The three buttons are made together, so testing one covers all.
    if (!closeButton) return;
    closeButton->label->setPixmap(iconPixmap(MacClosePicture, iconSize));
    maxButton->label->setPixmap(
        iconPixmap(window->isFullScreen() ? MacRestorePicture : MacMaxPicture, iconSize));
    minButton->label->setPixmap(iconPixmap(MacMinPicture, iconSize));
}

void WindowService::leaveWindowManagerWidget(QString, QWidget*, QEvent*) {
    // In the Windows look, blanking would wipe pictures that no enter signal of that row puts
    // back.
    if (!closeButton || !hoverLook) return;
    for (IconButton* made : {closeButton.get(), maxButton.get(), minButton.get()})
        made->label->setPixmap(QPixmap());
}

void WindowService::dropShadowWindow(int blurRadius, QColor color, QWidget* widget) {
    auto* effect = new QGraphicsDropShadowEffect(widget);
    effect->setOffset(0, 0);
    effect->setColor(color);
    effect->setBlurRadius(blurRadius);
    // The widget takes ownership of the effect and deletes the one it had. The zero offset spreads
    // the shadow evenly on all sides.
    widget->setGraphicsEffect(effect);
}

void WindowService::dropShadowWindow(QWidget* widget) {
    dropShadowWindow(5, QColor("#414141"), widget);
}

// A null size means the default: an available area of 1920 x 1040 gives 1820 x 940. Either way the
// minimum set first holds, as resize() does not go below it.
void WindowService::setDialogCenterAndSize(QWidget* dialog, QSize minimumSize, QSize* size) {
    dialog->setMinimumSize(minimumSize);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (size)
        dialog->resize(*size);
    else if (screen)
        dialog->resize(screen->availableGeometry().size() - QSize(100, 100));
    if (!screen) return;
    const QRect area = screen->geometry();
    // Centres in the full screen area, not the available one: 1820 x 940 on 1920 x 1080 lands 50
    // right of and 70 below the screen's origin, which need not be (0, 0).
    dialog->move(area.x() + (area.width() - dialog->width()) / 2,
                 area.y() + (area.height() - dialog->height()) / 2);
}

void WindowService::showInOnePaint(QWidget* window) {
    window->show();
    // The null receiver takes in every object of this thread, while the type limits it to update
    // requests; other posted events stay queued.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}
