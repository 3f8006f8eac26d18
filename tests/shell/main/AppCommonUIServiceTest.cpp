/*
 * Checks the loading indicator and the message dialog of AppCommonUIService over a real, exposed
 * window. Starts and stops are counted, and a click counter on the window's button tells whether
 * input gets through in between. The message test answers its dialog through a recording
 * presenter.
 */
#include "app/foundation/window/GIFAnimation.h"
#include "shell/main/AppCommonUIService.h"
#include "tests/support/qt/RecordingPresenter.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// A main window with one button; clicks go through the window system, so
// modality decides whether they arrive.
class LoadingTest : public ::testing::Test {
protected:
    // Declared before ui, which holds its address, so it is destroyed after it. The button is its
    // child and is deleted with it.
    QWidget window;
    QPushButton* button = new QPushButton("press", &window);
    AppCommonUIService ui{QString(), &window};
    int clicks = 0;

    void SetUp() override {
        window.resize(400, 300);
        button->setGeometry(10, 10, 100, 30);
        QObject::connect(button, &QPushButton::clicked, [this] { ++clicks; });
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    void click() {
        // The button sits directly in the window, so its geometry is already in window
        // coordinates: 10, 10, 100 x 30 has its centre at (59, 24).
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, button->geometry().center());
        QApplication::processEvents();
    }
    // The indicator may still be null when nothing has been started.
    bool showing() const { return ui.loadingIndicator() && ui.loadingIndicator()->isVisible(); }
};
}  // namespace

TEST_F(LoadingTest, AStopWithoutAStartChangesNothing) {
    ui.stopLoading();
    EXPECT_EQ(ui.loadingCount(), 0);
    EXPECT_FALSE(showing());
    click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(LoadingTest, TwoStartsNeedTwoStopsAndInputIsBlockedMeanwhile) {
    ui.startLoading();  // returns at once
    ui.startLoading();
    EXPECT_TRUE(showing());
    EXPECT_EQ(QApplication::activeModalWidget(), ui.loadingIndicator());
    click();
    EXPECT_EQ(clicks, 0);

    ui.stopLoading();
    EXPECT_TRUE(showing());
    click();
    EXPECT_EQ(clicks, 0);

    ui.stopLoading();
    EXPECT_FALSE(showing());
    click();
    EXPECT_EQ(clicks, 1);

    // One stop too many must leave the count at 0. Were it to drop to -1, the next start would
    // only bring it back to 0.
    ui.stopLoading();
    EXPECT_EQ(ui.loadingCount(), 0);
    ui.startLoading();
    EXPECT_TRUE(showing()) << "a later start shows it again";
    ui.stopLoading();
}

TEST_F(LoadingTest, TheMessageShowsOutsideTextAsPlainTextAndCloses) {
    RecordingPresenter presenter;
    // Starts as AutoText, so PlainText at the end must have come from a label in the dialog.
    Qt::TextFormat format = Qt::AutoText;
    presenter.onDialog = [&](QDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>()) format = label->textFormat();
        for (QPushButton* close : dialog->findChildren<QPushButton*>())
            if (close->text() == "关 闭") close->click();
        return dialog->result();
    };
    ui.showMessage("<img src=\"file:a.png\">失败");

    ASSERT_EQ(presenter.shown.size(), 1);
    EXPECT_EQ(presenter.shown[0].text, "<img src=\"file:a.png\">失败\n");
    EXPECT_EQ(format, Qt::PlainText);
}
