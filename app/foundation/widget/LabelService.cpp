/*
 * Shows a scaled picture in a label.
 */
#include "app/foundation/widget/LabelService.h"

#include "app/foundation/pixmap/PixmapService.h"

#include <QLabel>

void LabelService::setLabelBackground(QString path, QSize size, QLabel* label) {
    label->setPixmap(PixmapService::makeScaledPixmap(path, size));
}

void LabelService::setLabelBackground(QString path, QLabel* label) {
    // The size is read once; resizing the label later does not rescale the picture.
    setLabelBackground(path, label->size(), label);
}
