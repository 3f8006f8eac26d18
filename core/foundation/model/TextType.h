#pragma once

// The text kind of a paragraph or run in the block data (one per tag: 8 line
// break, 10 image, 15 internal and 37 external link, 51 paragraph, ...).
using TextType = int;
