#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class Button;
class Dialog;
class LineEdit;
class QEvent;
class QFont;
class QLabel;
class QMouseEvent;
class QMutex;
class QProgressBar;
class QListWidget;
class SeachHitDelegate;
class QWidget;
class ReaderHandler;
class SeachRun;
class Stress;

// The in-book search of a reading window: the search field of the title bar,
// the search panel (history, status, stop button, busy bar, the hits with
// their context) and the current search. A search runs on threads of its own;
// a new search, a stop and the window's close end it and wait for its threads.
// The scan reads the whole book: one asked for while the book's first open
// still reads it waits, and says so, until wholeBookRead().
class SeachPanelService : public QObject {
    Q_OBJECT
public:
    static constexpr int HistorySize = 6;

    // readingMutex gives the reading service's mutex once the book is open.
    SeachPanelService(ReaderHandler* handler, QWidget* host, QWidget* readerWidget, QWidget* titleWidget,
                      std::function<QMutex*()> readingMutex);
    ~SeachPanelService() override;

    // The search field, without parent, for the title bar.
    LineEdit* initSeachInputEdit(QFont font);
    // Stops the search and lets go of its hits and their marks on the page;
    // the window calls it before the reading objects go.
    void closeSearch();
    // Puts a text at the head of the stored history.
    void saveSeachHistory(QString text);
    void makeSeachUI();
    void updateSeachResult(Stress* hit, int index);
    // The theme pass: the field and the panel take the theme; the field is
    // emptied and gives up the focus.
    void updateTheme();
    // The book's first open has returned: a waiting search starts.
    void wholeBookRead();

    LineEdit* inputEdit() const { return input; }
    Dialog* panel() const { return panelDialog; }
    QLabel* statusLabel() const { return status; }
    Button* stopButton() const { return stop; }
    QProgressBar* busyBar() const { return busy; }
    QListWidget* hitView() const { return rowView; }
    const QList<Stress*>& hits() const { return hitList; }
    // Rows listed in the panel.
    int rowCount() const;
    QList<Button*> historyButtons() const { return history; }
    QList<QLabel*> historyLabels() const { return historyTexts; }
    QString currentText() const { return current; }
    // Also while it waits for the book to be read.
    bool isSearching() const { return (run != nullptr && !finished) || !waiting.isEmpty(); }

public slots:
    void seachInputMousePressIn(QMouseEvent* event);
    void runSeach();
    void runSeach(QString text);
    void runSeachFromHistory(int index);
    void showSearchResult();
    void updateSeachHistoryUI();
    void seachFound(long long id);
    void seachFinish(long long id, int count);
    void gotoTargetFromSeachResult(int index);
    void stopSeach();
    // Stops the search, empties status and rows and hides the panel.
    void hideSeachResultPanel();
    // Empties the list of rows.
    void clearSeachResult();

private:
    void build();
    void stylePanel();
    // Starts the scan of the current text.
    void startRun();
    // Ends the search, then takes its hits off the shown page and frees them.
    void endRun();


    ReaderHandler* handler;
    QWidget* host;
    QWidget* readerWidget;
    QWidget* titleWidget;
    std::function<QMutex*()> readingMutex;
    QString current;
    // The text of a search that waits for the book to be read.
    QString waiting;
    bool bookRead = false;
    std::unique_ptr<SeachRun> run;
    bool finished = false;
    QList<Stress*> hitList;
    LineEdit* input = nullptr;
    Dialog* panelDialog = nullptr;
    QWidget* header = nullptr;
    QLabel* historyTitle = nullptr;
    QList<Button*> history;
    QList<QLabel*> historyTexts;
    QLabel* status = nullptr;
    Button* stop = nullptr;
    QProgressBar* busy = nullptr;
    QListWidget* rowView = nullptr;
    SeachHitDelegate* delegate = nullptr;
};
