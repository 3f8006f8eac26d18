/*
 * Checks the Button widget and its factory functions: cursor on hover, the popup menu, size hints,
 * and the layout, text and style of the buttons they build. Synthetic events stand in for the
 * mouse, and laid-out geometry is read back from the child labels. The factories return plain
 * pointers, so a test either passes a parent widget that owns the button or takes it into a
 * unique_ptr; the labels inside are deleted with their button.
 */
#include "app/foundation/widget/Button.h"
#include "app/foundation/widget/LabelHoverWidget.h"
#include "app/foundation/widget/QPushButtonService.h"
#include "tests/support/qt/SyntheticInput.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A picture file of a known size.
QString writePicture(const QTemporaryDir& dir, QSize size) {
    // The pixel size matters more than the content, as buttons take their size or icon from it.
    // The file lives as long as the caller's temporary folder.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath("picture.png");
    image.save(path);
    return path;
}

TEST(KitButton, HoverShowsTheHoverCursorAndLeaveRestoresTheOneBefore) {
    Button button;
    // A cursor other than the default, so that restoring the earlier one can be told apart from
    // resetting to an arrow.
    button.setCursor(Qt::IBeamCursor);
    SyntheticInput::enter(&button);
    EXPECT_EQ(button.cursor().shape(), Qt::PointingHandCursor);
    SyntheticInput::leave(&button);
    EXPECT_EQ(button.cursor().shape(), Qt::IBeamCursor);

    // Changed while the pointer is outside: the next enter shows the new cursor, and leaving still
    // brings back the I-beam rather than a hover cursor.
    button.setHoverCursor(QCursor(Qt::ArrowCursor));
    SyntheticInput::enter(&button);
    EXPECT_EQ(button.cursor().shape(), Qt::ArrowCursor);
    SyntheticInput::leave(&button);
    EXPECT_EQ(button.cursor().shape(), Qt::IBeamCursor);
}

TEST(KitButton, PopActionsGoIntoItsOwnMenu) {
    Button button;
    // The action has no parent and lives on the stack. It is declared after the button, so it is
    // destroyed first and takes itself out of the menu.
    QAction action("x", nullptr);
    button.addPopAction(&action);
    button.setPopActionStyle("QMenu { color: red; }");
    ASSERT_EQ(button.getPopMenu()->actions().size(), 1);
    EXPECT_EQ(button.getPopMenu()->styleSheet(), "QMenu { color: red; }");
    // As a child of the button, the menu is deleted with it.
    EXPECT_EQ(button.getPopMenu()->parent(), &button);
}

TEST(KitButton, ContextMenuPopsUpItsOwnMenu) {
    Button button;
    QAction action("x", nullptr);
    button.addPopAction(&action);
    button.show();
    // Compared by address, so a menu with the same actions but built for the occasion would fail.
    EXPECT_EQ(SyntheticInput::contextMenu(&button, QPoint(2, 2)), button.getPopMenu());
}

TEST(KitButton, TitleButtonIsFixedWithoutParent) {
    std::unique_ptr<Button> plain(QPushButtonService::titleButton(QSize(30, 20)));
    EXPECT_EQ(plain->parent(), nullptr);
    // Equal minimum and maximum are what make the size fixed.
    EXPECT_EQ(plain->minimumSize(), QSize(30, 20));
    EXPECT_EQ(plain->maximumSize(), QSize(30, 20));
    EXPECT_EQ(plain->getHoverCursor().shape(), Qt::PointingHandCursor);

    // Only the style text is compared, so the picture does not need to exist.
    std::unique_ptr<Button> pictured(QPushButtonService::titleButton(":/x/y.png", QSize(8, 8)));
    EXPECT_EQ(pictured->styleSheet(), "border-image: url(:/x/y.png);");
}

TEST(KitButton, ToolButtonHoldsACentredLabelOfItsSize) {
    QWidget parent;
    IconButton made = Button::makeToolButton(QSize(32, 24), "name", "tip", &parent);
    EXPECT_EQ(made.button->parent(), &parent);
    EXPECT_EQ(made.button->objectName(), "name");
    EXPECT_EQ(made.button->toolTip(), "tip");
    EXPECT_EQ(made.button->maximumSize(), QSize(32, 24));
    // The label is a child of the button and as large as it, and the layout's zero margins leave
    // it the full area.
    EXPECT_EQ(made.label->parentWidget(), made.button);
    EXPECT_EQ(made.label->maximumSize(), QSize(32, 24));
    EXPECT_EQ(made.label->alignment(), Qt::AlignCenter);
    EXPECT_EQ(made.button->layout()->contentsMargins(), QMargins(0, 0, 0, 0));
    EXPECT_EQ(made.button->styleSheet(), "QPushButton { border : none;}");
    EXPECT_EQ(made.label->styleSheet(), "QLabel { border : none;}");
}

TEST(KitButton, MakeButtonTakesThePicturesSizeAndTheShortcut) {
    QTemporaryDir dir;
    const QString path = writePicture(dir, QSize(20, 12));
    IconButton made = Button::makeButton(path, "pic", "Ctrl+B");
    // No parent was given, so the test owns the button; the label is its child and must not be
    // deleted separately.
    std::unique_ptr<Button> owner(made.button);
    // The size comes from the picture, 20 by 12, and is not passed in anywhere.
    EXPECT_EQ(made.button->maximumSize(), QSize(20, 12));
    EXPECT_TRUE(made.button->toolTip().isEmpty());
    EXPECT_EQ(made.label->pixmap(Qt::ReturnByValue).size(), QSize(20, 12));
    EXPECT_EQ(made.button->shortcut(), QKeySequence("Ctrl+B"));
}

TEST(KitButton, MakeButtonOfAMissingPictureIsEmptyAndZeroSized) {
    IconButton made = Button::makeButton("/no/such/picture.png", "pic", QString());
    std::unique_ptr<Button> owner(made.button);
    // A picture that cannot be loaded does not give a null button: the caller still gets both
    // widgets, at size zero.
    EXPECT_EQ(made.button->maximumSize(), QSize(0, 0));
    EXPECT_TRUE(made.label->pixmap(Qt::ReturnByValue).isNull());
}

// A button laid out at a fixed size hints that size, whatever its font and
// text: nothing is measured for it (an empty button would measure a stand-in
// text in its font). A size left free in either direction keeps the measured
// hint, which the layout uses.
TEST(KitButton, AFixedSizeIsTheHintAndAFreeSizeIsMeasured) {
    // Far larger than the sizes in the table, so a measured hint cannot be mistaken for a fixed
    // one: 200 pixels of text against a height of 26.
    QFont large;
    large.setPixelSize(200);
    struct Case {
        QSize minimum;
        QSize maximum;
        QString text;
        bool fixedHint;
    };
    // The last row is fixed at zero in both directions and still counts as measured, so equal
    // limits alone are not enough. In the third row only the height is fixed, which is not enough
    // either.
    const Case cases[] = {
        {QSize(65, 26), QSize(65, 26), QString(), true},
        {QSize(65, 26), QSize(65, 26), QStringLiteral("a longer text than fits"), true},
        {QSize(0, 26), QSize(QWIDGETSIZE_MAX, 26), QStringLiteral("a longer text than fits"), false},
        {QSize(0, 0), QSize(0, 0), QString(), false},
    };
    for (const Case& c : cases) {
        Button button;
        button.setFont(large);
        button.setText(c.text);
        button.setMinimumSize(c.minimum);
        button.setMaximumSize(c.maximum);
        if (c.fixedHint) {
            EXPECT_EQ(button.sizeHint(), c.minimum) << c.text.toStdString();
            EXPECT_EQ(button.minimumSizeHint(), c.minimum) << c.text.toStdString();
        } else {
            // Even in the row with its height held at 26, the hint follows the 200 pixel font.
            EXPECT_GT(button.sizeHint().height(), 200) << c.minimum.width();
        }
    }
}

// Icon and text positions in a right-text button of 200 x 30 once laid out.
struct RowPlacement {
    // Both values are pixels counted from the button's left edge, since child geometry is given in
    // the parent's coordinates.
    int iconLeft;
    int textRight;
};

// The struct is passed by value but holds pointers, so the changes made here act on the caller's
// widgets. The labels get fixed sizes first, which makes the positions independent of font and
// icon.
RowPlacement layOut(IconTextButton made) {
    made.iconLabel->setFixedSize(20, 20);
    made.textLabel->setFixedSize(40, 20);
    made.button->show();
    // Forces the layout to run now; the geometry read below would otherwise depend on pending
    // events.
    made.button->layout()->activate();
    return {made.iconLabel->geometry().left(), made.textLabel->geometry().right()};
}

TEST(KitButton, RightTextButtonStartsAtTheLeftOrSitsCentred) {
    IconTextButton left =
        Button::makeRightTextToolButton(QSize(200, 30), "n", "t", Qt::AlignLeft);
    std::unique_ptr<Button> leftOwner(left.button);
    const RowPlacement atLeft = layOut(left);
    // Left alignment leaves neither margin nor stretch before the icon.
    EXPECT_EQ(atLeft.iconLeft, 0);
    EXPECT_EQ(left.textLabel->getId(), 0);

    IconTextButton centred =
        Button::makeRightTextToolButton(QSize(200, 30), "n", "t", Qt::AlignHCenter | Qt::AlignVCenter);
    std::unique_ptr<Button> centredOwner(centred.button);
    const RowPlacement inMiddle = layOut(centred);
    // The two stretches share the free space: equal room on both sides.
    EXPECT_GT(inMiddle.iconLeft, 50);
    // The labels take 60 of the 200 pixels, so each side can have at most 70. The last pixel
    // column is 199, because QRect's right edge is left + width - 1; one pixel of difference
    // allows for an odd remainder.
    EXPECT_NEAR(inMiddle.iconLeft, 199 - inMiddle.textRight, 1);
    EXPECT_EQ(left.button->styleSheet(), "QPushButton { border : none;}");
}

TEST(KitButton, RightTextButtonWithWidthMinusOneFixesOnlyTheHeight) {
    // A width of -1 means that the width is left free, while the height of 30 is still fixed.
    IconTextButton made = Button::makeRightTextToolButton(QSize(-1, 30), "n", "t", Qt::AlignLeft);
    std::unique_ptr<Button> owner(made.button);
    EXPECT_EQ(made.button->minimumHeight(), 30);
    EXPECT_EQ(made.button->maximumHeight(), 30);
    EXPECT_EQ(made.button->maximumWidth(), QWIDGETSIZE_MAX);
    // The layout or caller may then choose the width, here 150, without being held to a limit.
    made.button->resize(150, 30);
    EXPECT_EQ(made.button->width(), 150);
}

TEST(KitButton, ToolTextButtonGivesTheTextAThirdOfTheHeight) {
    IconTextButton made = Button::makeToolTextButton(QSize(60, 50), "n", "t");
    std::unique_ptr<Button> owner(made.button);
    made.button->show();
    made.button->layout()->activate();
    // Integer division: 50 / 3 gives 16 for the text, and the icon above it gets the remaining 34.
    EXPECT_EQ(made.textLabel->height(), 16);
    EXPECT_EQ(made.iconLabel->height(), 34);
    EXPECT_LT(made.iconLabel->geometry().top(), made.textLabel->geometry().top());
}

TEST(KitButton, SingleToolButtonsCarryTextTipSizeFontAndStyle) {
    QWidget parent;
    QFont font;
    font.setPixelSize(17);
    // The three overloads build on the same arguments, adding first a font and then colours. The
    // parent deletes all three buttons.
    Button* plain = Button::makeSingleToolButton("go", "tip", QSize(40, 20), &parent);
    EXPECT_EQ(plain->text(), "go");
    EXPECT_EQ(plain->toolTip(), "tip");
    EXPECT_EQ(plain->maximumSize(), QSize(40, 20));
    EXPECT_EQ(plain->parent(), &parent);

    Button* withFont = Button::makeSingleToolButton("go", "tip", QSize(40, 20), font, &parent);
    EXPECT_EQ(withFont->font().pixelSize(), 17);

    // The colours are, in order, the text, the background and the background under the pointer;
    // the text colour stays the same on hover.
    Button* styled = Button::makeSingleToolButton("#FFF", "#000", "#111", "go", "tip",
                                                  QSize(40, 20), font, &parent);
    EXPECT_EQ(styled->styleSheet(),
              " QPushButton { color : #FFF; background:#000; border-radius: 0px; border:none; } "
              " QPushButton::hover {  color : #FFF; background:#111; border-radius: 0px; "
              "border:none; }");
}

TEST(KitButton, IconAndTextToolButtonScalesThePictureToTheIconSize) {
    QTemporaryDir dir;
    // A square source for an icon size that is not square: 64 by 64 must become exactly 16 by 12,
    // so the proportions are not kept.
    const QString path = writePicture(dir, QSize(64, 64));
    QFont font;
    std::unique_ptr<Button> button(Button::makeToolButton("#FFF", "#123456", path, QSize(16, 12),
                                                          "text", "tip", QSize(120, 30), font));
    const QList<QLabel*> labels = button->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    // Tells the labels apart by which one holds a picture, so the test does not depend on the
    // order in which the factory creates them.
    QLabel* icon = labels[0]->pixmap(Qt::ReturnByValue).isNull() ? labels[1] : labels[0];
    QLabel* text = icon == labels[0] ? labels[1] : labels[0];
    EXPECT_EQ(icon->pixmap(Qt::ReturnByValue).size(), QSize(16, 12));
    EXPECT_EQ(text->text(), "text");
    // The text label is limited to the button's full height, not to that of the icon.
    EXPECT_EQ(text->maximumHeight(), 30);
    EXPECT_EQ(button->layout()->contentsMargins(), QMargins(5, 0, 0, 0));
    EXPECT_EQ(button->layout()->spacing(), 3);
    EXPECT_EQ(button->styleSheet(), "QPushButton { background:#123456; border-radius:5px; border:none;}");
}

}  // namespace
