/*
 * Every resource request gets an invalid QVariant, whatever its type or URL.
 */
#include "mindmap/view/InertTextDocument.h"

QVariant InertTextDocument::loadResource(int, const QUrl&) { return QVariant(); }
