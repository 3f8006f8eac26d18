// Opens a generated mind map of 2,000 edited nodes besides the root in the real
// editor window, built as the shelf builds it (on a recording hub, signed in),
// and prints against the bars:
//   - open to the first painted frame (archive read, node labels, dialog shown, canvas painted);
//   - one repaint of the canvas;
//   - the UI thread's share of a save from the save button (the map's JSON and
//     the job's start, then the finish: hint, shelf and upload requests), with
//     the worker's write beside it.
//
//   mind_bench [-r RUNS] [--shots DIR]   (every figure is the median of RUNS runs, 5 by default)
//
// With --shots the dialog is saved in each theme as DIR/mind-theme<N>.png.
// Runs offscreen unless QT_QPA_PLATFORM says otherwise.
#include "app/foundation/record/FileEntity.h"
#include "bench/BenchMachine.h"
#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/model/LineStyle.h"
#include "mindmap/model/MindNode.h"
#include "mindmap/window/MindDialogBuilder.h"
#include "mindmap/window/MindWidget.h"
#include "tests/support/qt/FakeHub.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThreadPool>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

namespace {

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// Wall time against the bar, and the calling thread's CPU time beside it: on a
// busy machine the wall time also holds the waits for a core.
struct Span {
    double wall = 0;
    double cpu = 0;
    Span& operator+=(const Span& other) {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

class Stopwatch {
public:
    Stopwatch() { restart(); }
    void restart() {
        clock.start();
        cpuStart = threadCpuMs();
    }
    Span elapsed() const { return {clock.nsecsElapsed() / 1e6, threadCpuMs() - cpuStart}; }

private:
    QElapsedTimer clock;
    double cpuStart = 0;
};

Span slowest(const std::vector<Span>& values) {
    Span worst;
    for (const Span& value : values)
        if (value.wall > worst.wall) worst = value;
    return worst;
}

Span median(std::vector<Span> values) {
    if (values.empty()) return {};
    std::sort(values.begin(), values.end(), [](const Span& a, const Span& b) { return a.wall < b.wall; });
    return values[values.size() / 2];
}

bool report(const char* what, Span value, double bar) {
    std::printf("  %-48s %8.2f ms  (bar %5.0f ms) %-4s  UI thread CPU %8.2f ms\n", what, value.wall, bar,
                value.wall <= bar ? "ok" : "OVER", value.cpu);
    return value.wall <= bar;
}

// A scroll down the 5000-pixel canvas passes at least so many screens; fewer
// measured means the scroll was lost, and the figure would hold nothing.
constexpr int LeastScreens = 4;

constexpr int FirstLevel = 10;     // per side
constexpr int SecondLevel = 99;    // per first-level node
constexpr int Columns = 7;         // the second level is laid out in columns
constexpr int RowHeight = 32;
const char* const BranchColors[] = {"#DD306C", "#BF58F6", "#FFC702", "#1BD6E7", "#37C45A"};

// A node's text as the edit box leaves it: a whole HTML document.
QString editedText(const QString& plain) {
    QTextDocument document;
    document.setPlainText(plain);
    return document.toHtml();
}

// A root in the canvas's middle; on each side ten branches with 99 children
// each, the children in seven columns of rows: 2,000 nodes besides the root,
// none overlapping, all inside the 5000 x 5000 canvas.
void writeMap(const QString& path) {
    std::vector<std::unique_ptr<MindNode>> nodes;
    auto make = [&](MindNode* parent, qint64 id, const QString& text, QRect rect, int side) {
        nodes.push_back(std::make_unique<MindNode>(parent ? parent->id : -1));
        MindNode* node = nodes.back().get();
        node->id = id;
        node->text = text;
        node->rect = rect;
        node->orientation = side;
        if (parent) {
            if (!parent->children) parent->children = new QList<MindNode*>;
            parent->children->append(node);
        }
        return node;
    };
    MindNode* root = make(nullptr, 1, "Generated", QRect(2435, 175, 130, 50), MindNode::Root);
    root->state = 4;
    qint64 id = 2;
    for (const int side : {int(MindNode::Right), int(MindNode::Left)}) {
        for (int b = 0; b < FirstLevel; ++b) {
            const int firstRow = b * SecondLevel / Columns;
            const int y = 100 + (firstRow + SecondLevel / Columns / 2) * RowHeight;
            const int x = side == MindNode::Right ? 2700 : 2180;
            MindNode* branch = make(root, id++, QString("branch %1").arg(b), QRect(x, y, 120, 30), side);
            // Coloured as the editor colours new branches; the children take their branch's colour.
            branch->lineStyle->color = BranchColors[b % 5];
            for (int c = 0; c < SecondLevel; ++c) {
                const int k = b * SecondLevel + c;
                const int cx = side == MindNode::Right ? 2900 + (k % Columns) * 160 : 1860 - (k % Columns) * 160;
                make(branch, id++, editedText(QString("topic %1").arg(k)),
                     QRect(cx, 100 + (k / Columns) * RowHeight, 120, 28), side)
                    ->lineStyle->color = BranchColors[b % 5];
            }
        }
    }
    if (!MindNodeFileService(path, root).saveToFile()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::exit(1);
    }
}

struct Figures {
    Span open;
    std::vector<Span> repaints;
    std::vector<Span> scrolls;
    Span saveUi;
    Span saveWorker;
};

Figures runOnce(const QString& map, FakeHub& hub, QThreadPool& pool, const QString& shots = QString()) {
    Figures figures;
    FileEntity item;
    item.userId = "7";
    item.bookId = 42;
    item.bookName = "Generated";
    item.bookType = 4;

    Stopwatch clock;
    MindWidget* window = MindDialogBuilder::open(&item, FileOperationStatus::OpenFile, map,
                                                 {&hub, &hub, &pool, QStringLiteral("Sans")});
    if (!window) {
        std::fprintf(stderr, "the map did not open\n");
        std::exit(1);
    }
    QPointer<QWidget> dialog = window->window();
    // Painting into a picture: the offscreen platform exposes no window to paint on.
    dialog->grab();
    figures.open = clock.elapsed();

    QWidget* viewport = window->getScrollArea()->viewport();
    for (int i = 0; i < 30; ++i) {
        clock.restart();
        viewport->grab();
        figures.repaints.push_back(clock.elapsed());
    }

    // Screen by screen down the canvas, into nodes no paint has reached yet.
    QScrollBar* down = window->getScrollArea()->verticalScrollBar();
    const int top = down->value();
    for (int at = top + viewport->height(); at <= down->maximum(); at += viewport->height()) {
        clock.restart();
        down->setValue(at);
        viewport->grab();
        figures.scrolls.push_back(clock.elapsed());
    }
    down->setValue(top);

    for (int theme = 1; !shots.isEmpty() && theme <= 5; ++theme) {
        window->setTheme(QString::number(theme));
        dialog->grab().save(QString("%1/mind-theme%2.png").arg(shots).arg(theme));
    }

    window->setNeedSave();
    // Only the save's own work is timed: nothing else is waiting in the queue.
    QCoreApplication::processEvents();
    clock.restart();
    window->startSave();
    figures.saveUi = clock.elapsed();
    clock.restart();
    pool.waitForDone();
    figures.saveWorker = clock.elapsed();
    clock.restart();
    QCoreApplication::processEvents();
    figures.saveUi += clock.elapsed();

    dialog->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    delete dialog.data();
    hub.calls.clear();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    QString shots;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "-r" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::string(argv[i]) == "--shots" && i + 1 < argc) {
            shots = QString::fromLocal8Bit(argv[++i]);
            QDir().mkpath(shots);
        } else {
            std::fprintf(stderr, "usage: %s [-r RUNS] [--shots DIR]\n", argv[0]);
            return 2;
        }
    }
    if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home(QDir::tempPath() + "/lumenary-mind-bench-XXXXXX");
    qputenv("HOME", home.path().toLocal8Bit());
    QApplication app(argc, argv);
    const QString map = home.filePath("7_1700000000000.mindz");
    writeMap(map);

    FakeHub hub;
    hub.user.userId = "7";
    hub.login = true;
    QThreadPool pool;
    // A first window pays the process's one-time costs (fonts, styles, pictures).
    runOnce(map, hub, pool, shots);

    std::vector<Span> opens, repaints, scrolls, saveUi, saveWorker;
    std::size_t fewestScreens = SIZE_MAX;
    for (int i = 0; i < runs; ++i) {
        const Figures figures = runOnce(map, hub, pool);
        opens.push_back(figures.open);
        repaints.push_back(median(figures.repaints));
        scrolls.push_back(slowest(figures.scrolls));
        fewestScreens = std::min(fewestScreens, figures.scrolls.size());
        saveUi.push_back(figures.saveUi);
        saveWorker.push_back(figures.saveWorker);
    }
    printMachineSpeed();
    std::printf("mind map of %d nodes besides the root, median of %d runs\n", 2 * FirstLevel * (1 + SecondLevel),
                runs);
    bool ok = report("open to first painted frame", median(opens), 150);
    ok &= report("one repaint of the canvas", median(repaints), 16);
    if (fewestScreens >= std::size_t(LeastScreens)) {
        ok &= report("a screen scrolled into, painted (slowest)", median(scrolls), 16);
    } else {
        std::printf("  %-48s %8zu screens measured in a run, at least %d needed  FAIL\n",
                    "a screen scrolled into, painted (slowest)", fewestScreens, LeastScreens);
        ok = false;
    }
    ok &= report("save: UI thread (JSON, job start, finish)", median(saveUi), 30);
    std::printf("  %-48s %8.2f ms\n", "save: the worker's write (zip and replace)", median(saveWorker).wall);
    std::printf("%s\n", ok ? "all within the bars" : "some figures over their bars or not measured");
    return ok ? 0 : 1;
}
