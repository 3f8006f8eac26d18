#pragma once

#include <string>

// The bytes of a PNG picture of one colour, for book fixtures.
std::string pngBytes(int width, int height);
