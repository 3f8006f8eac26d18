#pragma once

#include <QTextDocument>

// A document that loads nothing its text names (no local or remote images,
// style sheets or backgrounds): node texts come from map files of any origin.
class InertTextDocument : public QTextDocument {
public:
    QVariant loadResource(int type, const QUrl& name) override;
};
