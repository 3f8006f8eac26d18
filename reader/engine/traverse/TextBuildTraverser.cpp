/*
 * Appends each word's UTF-8 text to the result in visiting order.
 */
#include "reader/engine/traverse/TextBuildTraverser.h"

#include "reader/engine/element/TextWordElement.h"

void TextBuildTraverser::processWord(TextWordElement* word) { text += QString::fromStdString(word->text); }
