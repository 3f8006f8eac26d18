#pragma once

#include <string>

// A numbered piece of a cell's text. Cells keep their content as captured
// elements; nothing builds these records yet.
struct HtmlTableTDContent {
    int number = 0;
    std::string text;
};
