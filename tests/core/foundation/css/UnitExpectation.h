#pragma once

#include "core/foundation/css/TextStyle.h"

#include <gtest/gtest.h>

// Checks that a style has the length entry with this value and unit.
inline void expectUnit(const TextStyle& style, TextStyle::Style key, double value, TextStyle::SizeUnit unit)
{
    const TextStyle::Unit* found = style.getUnit(key);
    ASSERT_NE(found, nullptr) << TextStyle::getStyleName(key);
    EXPECT_DOUBLE_EQ(found->value, value) << TextStyle::getStyleName(key);
    EXPECT_EQ(found->unit, unit) << TextStyle::getStyleName(key);
}
