#pragma once

#include <string>

// A generated EPUB of what pagination treats specially (an opening image,
// runs and breaks, links, lists, tables with images, preformatted text, very
// long paragraphs, images larger than a page or of unknown size, characters
// outside the Basic Multilingual Plane, empty chapters), written to path;
// returns the path.
std::string generatedEpub(const std::string& path);
