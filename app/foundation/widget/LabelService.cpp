#include "app/foundation/widget/LabelService.h"

#include <QLabel>
#include <QPixmap>

void LabelService::setLabelBackground(QString path, QSize size, QLabel* label) {
    QPixmap pixmap(path);
    if (!pixmap.isNull()) pixmap = pixmap.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    label->setPixmap(pixmap);
}

void LabelService::setLabelBackground(QString path, QLabel* label) {
    setLabelBackground(path, label->size(), label);
}
