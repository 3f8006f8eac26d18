#pragma once

#include "reader/window/lists/ListRowEditor.h"

#include <QFont>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class Button;
class LabelWidget;
class PageStyle;
class QEvent;
class QMouseEvent;
class QScrollArea;
class QSize;
class QVBoxLayout;
class QWidget;
class ReaderHandler;
class Stress;
class TextEdit;
class TextStress;

// The bookmark list of the left panel: one row per bookmark, the first line of
// its page or the picture that begins it. A click goes to the bookmark; a
// double click opens an editor over the row for its text.
class BookMarkUIService : public QObject {
    Q_OBJECT
public:
    static constexpr int RowHeight = 70;
    // Margins above and below the rows, and the space between two rows.
    static constexpr int Margin = 10;
    static constexpr int Spacing = 10;

    explicit BookMarkUIService(ReaderHandler* handler);
    ~BookMarkUIService() override;

    // Builds the list under parent; returns its scroll area.
    QWidget* init(QWidget* parent);
    // Shows exactly the given bookmarks, in their order.
    void makeBookMarkList(const std::vector<TextStress*>& bookmarks, PageStyle* style);
    void addBookMark(Stress* bookmark);
    // A row for a new bookmark, on top.
    void insertBookMark(Stress* bookmark);
    LabelWidget* makeItemUI(Stress* bookmark, int height);
    void deleteBookMark(qint64 number);
    void updateTheme(PageStyle* style);
    void resize(QSize size);

    // Whether a picture bookmark's path names an entry of the book's own
    // archive: relative, without "..", scheme or archive prefix.
    static bool isArchiveEntryName(const QString& path);

    int rowCount() const { return rows.size(); }
    LabelWidget* row(qint64 number) const { return rowIndex.value(number, nullptr); }
    QList<LabelWidget*> rowList() const { return rows; }
    QWidget* content() const { return contentWidget; }
    // The editor over a row; none before the first edit.
    const ListRowEditor* editor() const { return rowEditor.get(); }

public slots:
    void mousePress(QString name, qint64 id, QWidget* widget, QMouseEvent* event);
    void doubleClick(qint64 id, QWidget* widget, QMouseEvent* event);
    void sureModify();
    void cancelModify();
    void enter(QString name, qint64 id, QWidget* widget, QEvent* event);
    void leave(QString name, qint64 id, QWidget* widget, QEvent* event);

private:
    void removeRows();
    // The editor, made at the first edit.
    ListRowEditor& openEditor();
    void hideEditor();
    // Every row shows whole: margins, the rows and the space between them.
    void fitContent();

    ReaderHandler* handler;
    QWidget* parent = nullptr;
    QFont font;
    QScrollArea* scrollArea = nullptr;
    QWidget* contentWidget = nullptr;
    QVBoxLayout* rowLayout = nullptr;
    std::unique_ptr<ListRowEditor> rowEditor;
    QList<LabelWidget*> rows;
    QMap<qint64, LabelWidget*> rowIndex;
    Stress* edited = nullptr;
};
