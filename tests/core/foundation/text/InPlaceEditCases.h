#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

// A text and what an in-place edit must leave of it.
struct InPlaceEditCase {
    std::string text;
    std::string edited;
};

template <typename Edit, std::size_t N>
void expectInPlaceEdits(Edit edit, const InPlaceEditCase (&cases)[N])
{
    for (const InPlaceEditCase& c : cases) {
        std::string text = c.text;
        edit(text);
        EXPECT_EQ(text, c.edited) << '"' << c.text << '"';
    }
}
