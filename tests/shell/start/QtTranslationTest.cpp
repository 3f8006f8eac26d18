/*
 * Checks that the texts Qt supplies itself, on message box buttons and in its file dialog, appear
 * in Chinese once the translation is installed. The fixture installs it on the shared application
 * before each test and removes it afterwards. Each test builds its widgets after that and compares
 * their texts.
 */
#include "shell/start/QtTranslation.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// Qt's texts as the running application shows them; the translation goes
// with the test, so later tests see Qt's English again.
class QtTranslationTest : public ::testing::Test {
protected:
    // A failed install skips the test body, but TearDown still runs.
    void SetUp() override { ASSERT_TRUE(QtTranslation::install(*qApp)) << "qttranslations5-l10n is missing"; }
    void TearDown() override {
        // Only translators parented directly to the application are found; one owned elsewhere
        // would stay installed for later tests.
        for (QTranslator* translator : qApp->findChildren<QTranslator*>(QString(), Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
};

}  // namespace

TEST_F(QtTranslationTest, AMessageBoxsStandardButtonsAreChinese) {
    QMessageBox box(QMessageBox::Question, QStringLiteral("温馨提示"), QStringLiteral("是否继续 ？"),
                    QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
    // text() keeps the mnemonic's ampersand, so it belongs in the expected string.
    EXPECT_EQ(box.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    EXPECT_EQ(box.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

TEST_F(QtTranslationTest, TheFileDialogsLabelsAndButtonsAreChinese) {
    QFileDialog dialog(nullptr, QStringLiteral("添加文件"), QDir::tempPath());
    // A native dialog would leave no Qt labels or buttons to search.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    for (const QPushButton* button : dialog.findChildren<QPushButton*>()) texts << button->text();
    // Whole strings must match, in any order; other texts are ignored.
    for (const QString& text : {QStringLiteral("查找范围："), QStringLiteral("文件名称(&N)："),
                                QStringLiteral("文件类型："), QStringLiteral("打开(&O)"), QStringLiteral("取消")})
        EXPECT_TRUE(texts.contains(text)) << text.toStdString() << " in " << texts.join(" | ").toStdString();
}
