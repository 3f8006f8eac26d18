#pragma once

#include <QObject>
#include <QPointer>
#include <QPropertyAnimation>
#include <QRect>
#include <QString>

class CurrentStress;
class Dialog;
class QTextEdit;
class ReaderWidget;
class Stress;

// The small editor that grows out of a mark in 200 ms so the reader can write
// its note, or read and change its translation. Closing it writes a changed
// text into the mark and stores the mark. It is never hidden in the widget
// sense: closed, it waits off-screen at size 0. Texts are plain both ways.
class NoteDialogUIService : public QObject {
    Q_OBJECT
public:
    static constexpr int Width = 280;
    static constexpr int Height = 230;

    // Where the dialog starts and where it ends, from the mark's last area
    // (anchor) and its first one: below the anchor, or above the first line
    // when there is no room below; never past the pages' right edge.
    struct Placement {
        QRect from;
        QRect to;
    };
    static Placement place(const QRect& anchor, const QRect& start, int areaHeight, int pagesWidth);

    NoteDialogUIService(ReaderWidget* window, CurrentStress* current, QString fontName);
    ~NoteDialogUIService() override;

    // mode 1: a mark not stored yet, anchored at the selection; 2: a stored
    // mark, anchored at its areas on the shown page.
    void showNoteDialog(Stress* stress, int mode);
    void hideNoteDialog();
    bool isShowNoteDialog() const;
    void saveNote();
    // Fills the dialog with the mark's translation: from the cache, else
    // from the translation service; the answer is kept in the mark and the cache.
    void translate(Stress* stress);
    void updateTheme();

    Dialog* dialog() const { return frame; }
    QTextEdit* editor() const { return edit; }
    bool isAnimating() const { return animation != nullptr; }

protected:
    // Esc in the editor closes the dialog, not the book.
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void showNoteDialogAnimationFinished();
    void stressCacheLoadFinish(QString translation, int ticket);
    void updateTranslateResult(QString translation, int ticket);
    void updateTranslateFailResult(QString message);

private:
    void build();
    // Shows a translation in the editor and keeps it in the current mark,
    // when the mark is still the one it was asked for; false otherwise.
    bool applyTranslation(const QString& translation, int ticket);
    void animate(const Placement& placement);
    QString editorStyle() const;
    bool isGuest() const;

    ReaderWidget* window;
    CurrentStress* current;
    QString fontName;
    Dialog* frame = nullptr;
    QTextEdit* edit = nullptr;
    QPointer<QPropertyAnimation> animation;
};
