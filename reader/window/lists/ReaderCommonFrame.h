#pragma once

#include <QFrame>

class QEvent;

// The left frame of the reading window, beside the reading area in the
// splitter: it holds the catalog, the bookmark list and the note list. Mouse
// entry is reported, not handled.
class ReaderCommonFrame : public QFrame {
    Q_OBJECT
public:
    explicit ReaderCommonFrame(QWidget* parent = nullptr);

signals:
    void enter(QEvent* event);

protected:
    void enterEvent(QEvent* event) override;
};
