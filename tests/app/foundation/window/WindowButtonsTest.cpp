/*
 * Builds the title-bar button row in its two looks and clicks the buttons against a real window.
 * The service makes the row and then hands out the minimise, maximise and close buttons, each a
 * push button with a label that carries the picture. One look shows its pictures all the time, the
 * other while the pointer is over the row. Clicks are checked by the window's state and by the
 * picture left on the label.
 */
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/Widget.h"
#include "app/foundation/window/WindowService.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A label without a pixmap gives a null image, which the tests read as no picture shown.
QImage shown(QLabel* label) { return label->pixmap(Qt::ReturnByValue).toImage(); }

QImage picture(const char* path) { return QPixmap(path).toImage(); }

// The row comes without a parent, so the fixture owns it; declared last, it is destroyed before
// the window its buttons act on.
struct ButtonRow {
    QWidget window;
    WindowService* service = new WindowService(32, &window);
    std::unique_ptr<QWidget> row;

    explicit ButtonRow(bool winLook) {
        window.resize(400, 300);
        window.show();
        row.reset(winLook ? service->makeWinWindowsManger() : service->makeMacWindowsManger());
        row->show();
        // Lays the row out at once; the tests compare the buttons' x positions without waiting for
        // the event loop.
        row->layout()->activate();
    }
};

TEST(KitWindowButtons, TheWindowsPicturesAreThere) {
    for (const char* path : {WindowService::WinClosePicture, WindowService::WinMaxPicture,
                             WindowService::WinMinPicture, WindowService::WinRestorePicture,
                             WindowService::MacClosePicture, WindowService::MacMaxPicture,
                             WindowService::MacMinPicture, WindowService::MacRestorePicture})
        EXPECT_FALSE(QPixmap(path).isNull()) << path;
}

TEST(KitWindowButtons, WindowsRowHoldsMinimiseMaximiseCloseLeftToRight) {
    ButtonRow view(true);
    IconButton* min = view.service->getMinButton();
    IconButton* max = view.service->getMaxButton();
    IconButton* close = view.service->getCloseButton();
    ASSERT_NE(min, nullptr);
    EXPECT_EQ(view.row->parent(), nullptr);
    EXPECT_EQ(view.row->maximumHeight(), 32);
    EXPECT_EQ(view.row->styleSheet(), "QWidget { }");
    EXPECT_EQ(min->button->objectName(), "min");
    EXPECT_EQ(max->button->objectName(), "max");
    EXPECT_EQ(close->button->objectName(), "close");
    // The height of 32 is the value the fixture gave to the service.
    for (IconButton* made : {min, max, close}) EXPECT_EQ(made->button->size(), QSize(30, 32));
    EXPECT_LT(min->button->x(), max->button->x());
    EXPECT_LT(max->button->x(), close->button->x());
    EXPECT_EQ(max->label->size(), QSize(30, 32));
    EXPECT_EQ(close->label->size(), QSize(30, 32));
    EXPECT_EQ(shown(close->label), picture(WindowService::WinClosePicture));
    EXPECT_EQ(shown(max->label), picture(WindowService::WinMaxPicture));
    EXPECT_EQ(close->button->styleSheet(),
              " QPushButton { background:#eff1f4; border-radius: 0px; border:none; }  "
              "QPushButton::hover { background:#ED1941; border-radius: 0px; border:none; }");
    EXPECT_EQ(max->label->styleSheet(),
              " QLabel { background:#eff1f4; border-radius: 0px; border:none; }  "
              "QLabel::hover { background:#C1C1C1; border-radius: 0px; border:none; }");
}

TEST(KitWindowButtons, MaximiseTogglesFullScreenAndSwapsThePicture) {
    ButtonRow view(true);
    IconButton* max = view.service->getMaxButton();
    max->button->click();
    EXPECT_TRUE(view.window.isFullScreen());
    EXPECT_EQ(shown(max->label), picture(WindowService::WinRestorePicture));
    // The second click must lead back to a normal window, not to a maximised one, and bring back
    // the first picture.
    max->button->click();
    EXPECT_FALSE(view.window.isFullScreen());
    EXPECT_FALSE(view.window.isMaximized());
    EXPECT_EQ(shown(max->label), picture(WindowService::WinMaxPicture));
}

TEST(KitWindowButtons, MinimiseAndCloseActOnTheWindow) {
    ButtonRow view(true);
    view.service->getMinButton()->button->click();
    EXPECT_TRUE(view.window.isMinimized());
    // Brings the window back from the minimised state, so that closing starts from a normal
    // window.
    view.window.showNormal();
    view.service->getCloseButton()->button->click();
    EXPECT_FALSE(view.window.isVisible());
}

TEST(KitWindowButtons, TheHoverLookShowsItsPicturesOnlyWhileHovered) {
    ButtonRow view(false);
    IconButton* close = view.service->getCloseButton();
    IconButton* min = view.service->getMinButton();
    IconButton* max = view.service->getMaxButton();
    EXPECT_LT(close->button->x(), min->button->x());
    EXPECT_LT(min->button->x(), max->button->x());
    for (IconButton* made : {close, min, max}) EXPECT_TRUE(shown(made->label).isNull());

    // The pointer enters the row, not a single button, yet the labels of the other buttons get
    // their pictures too.
    SyntheticInput::enter(view.row.get());
    // The icon is drawn 3 pixels smaller than its picture in both directions.
    const QSize iconSize = QPixmap(WindowService::MacClosePicture).size() - QSize(3, 3);
    EXPECT_EQ(shown(close->label).size(), iconSize);
    EXPECT_FALSE(shown(max->label).isNull());
    SyntheticInput::leave(view.row.get());
    for (IconButton* made : {close, min, max}) EXPECT_TRUE(shown(made->label).isNull());

    // Clicked after the pointer has left: the window goes full screen, but the changed picture
    // must not appear until the next hover.
    max->button->click();
    EXPECT_TRUE(view.window.isFullScreen());
    EXPECT_TRUE(shown(max->label).isNull());
}

}  // namespace
