/*
 * Changes a theme record by hand, resets the process state and checks that the original values
 * return in the same object, so pointers to a theme held elsewhere stay valid across a reset.
 */
#include "app/foundation/theme/ThemeService.h"
#include "app/foundation/util/ProcessState.h"

#include <gtest/gtest.h>

TEST(ThemeResetTest, AResetUndoesChangedFieldsInPlace) {
    ThemeService().initTheme();
    PageStyle* dark = ThemeService::getPageStyleMap()->value(QStringLiteral("5"));
    ASSERT_NE(dark, nullptr);
    const QString textColor = dark->textColor;
    const auto highlights = dark->highlightColors;
    dark->textColor = QStringLiteral("#123456");
    dark->highlightColors.clear();
    dark->isDark = 0;

    ProcessState::resetAll();
    // Compares addresses: a rebuilt record with equal contents would fail here.
    EXPECT_EQ(ThemeService::getPageStyleMap()->value(QStringLiteral("5")), dark);
    EXPECT_EQ(dark->textColor, textColor);
    EXPECT_EQ(dark->highlightColors, highlights);
    EXPECT_EQ(dark->isDark, 1);
    EXPECT_EQ(dark->id, QStringLiteral("5"));
}
