#include "reader/engine/local/ReaderInitService.h"

#include "app/foundation/hook/QTFSManager.h"
#include "app/foundation/hook/QTLogProducter.h"
#include "app/foundation/paint/FallbackFont.h"
#include "app/foundation/paint/PaintService.h"
#include "app/foundation/system/FontService.h"
#include "app/foundation/window/AfterFirstFrame.h"
#include "core/parse/xhtml/XHTMLTagHeadAction.h"
#include "app/foundation/theme/ThemeService.h"
#include "reader/engine/history/BookReadHistoryDBService.h"
#include "reader/engine/local/FreedMemory.h"
#include "reader/engine/local/TextMeasure.h"
#include "reader/engine/paint/PictureDecoder.h"
#include "reader/engine/stress/StressCacheDBService.h"
#include "reader/engine/stress/StressDBService.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr int DefaultTextSize = ReaderInitService::DefaultTextSize;

// The most frequent Chinese characters, then marks.
QString commonChinese()
{
    return QString::fromUtf8("的一是不了人我在有他这中大来上国个到说们为子和你地出道也时年得就那要下以生会自着去之"
                             "过家学对可她里后小么心多天而能好都然没日于起还发成事只作当想看文无开手十用主行方又如前"
                             "所本见经头面公同三已老从动两长知民样现分将外但身些与高意进把法此实回二理美点月明其种声"
                             "全工己话儿者向情部正名定女问力机给等几很业最间新什打便位因重被走电四第门相次东政海口使"
                             "教西再平真听世气信北少关并内加化由却代军产入先山五太水万市眼体别处总才场师书比住员九笑"
                             "，。、；：？！“”‘’（）《》");
}

// Common characters of the books a reader opens first: printable ASCII, the
// copyright sign of a title page's back, and the most frequent Chinese
// characters and marks.
QString sampleText()
{
    QString latin;
    for (char c = ' '; c <= '~'; ++c) latin += QLatin1Char(c);
    return latin + QChar(0x00A9) + commonChinese();
}

// Bold text: Latin letters and digits and the most frequent Chinese
// characters (a Chinese book's headings: the first of them sets their
// script's shaping up in each bold face).
QString boldText()
{
    return QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,:") + commonChinese().left(60);
}

// Where between two pixels a glyph may start: a catalog title, drawn as a
// row, has a glyph made for each of them. Each is off x = 0: the toolkit
// keeps a glyph drawn there apart from one drawn on any other whole pixel,
// where a page's glyphs go.
constexpr qreal Places[] = {1.0, 1.25, 1.5, 1.75};

// The common characters at the text size, then what a first page draws
// beside them, each face a font of its own to match and each character a
// glyph to make: the page number (half the text size, at least 10), bold text
// and the three largest headings, which a book's first page often shows
// (bold, at their fixed sizes in em); then the common characters again in the
// catalog's face, whose rows the first frame draws beside the page.
struct Sample {
    int pixelSize;
    bool bold;
    QString text;
    bool catalog = false;
};

// hN's size at the default text size.
int headingPixels(int n)
{
    return static_cast<int>(DefaultTextSize * XHTMLTagHeadAction::sizeFactor(XHTMLTagHeadAction::FirstKind + n - 1));
}

const std::vector<Sample>& samples()
{
    static const std::vector<Sample> all{
        {DefaultTextSize, false, sampleText()},
        {std::max(10, DefaultTextSize / 2), false, QStringLiteral("0123456789 /")},
        {DefaultTextSize, true, boldText()},
        {headingPixels(1), true, boldText()},
        {headingPixels(2), true, boldText()},
        {headingPixels(3), true, boldText()},
        {ReaderInitService::CatalogPixels, false, sampleText(), true},
    };
    return all;
}

int sampleSize()
{
    int total = 0;
    for (const Sample& sample : samples()) total += sample.text.size();
    return total;
}

// Draws characters [from, to) of the text in the catalog's face, on a
// painter of their own: the page's painter keeps the font it last set.
void drawInCatalogFace(const QString& text, int from, int to)
{
    QImage canvas(64, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    painter.setFont(ReaderInitService::catalogFont());
    for (int i = from; i < to; ++i) {
        for (qreal x : Places) painter.drawText(QPointF(x, 24), text.mid(i, 1));
    }
}

// Draws characters [from, to) of the samples, one after another, on the
// calling thread.
void drawSample(const QString& fontFamily, int from, int to)
{
    QImage canvas(64, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter qp(&canvas);
    // As a window's painter, which takes the application's direction: the
    // glyph tables a page paint finds are the direction's own.
    qp.setLayoutDirection(QGuiApplication::layoutDirection());
    PaintService painter(&qp);
    QString family = fontFamily;
    int start = 0;
    for (const Sample& sample : samples()) {
        const int end = start + sample.text.size();
        const int first = std::max(from, start) - start;
        const int last = std::min(to, end) - start;
        if (first < last && sample.catalog) {
            drawInCatalogFace(sample.text, first, last);
        } else if (first < last) {
            painter.setTextStyle(sample.pixelSize, sample.bold, false, false, false, &family);
            for (int i = first; i < last; ++i) {
                painter.drawString(QPointF(Places[0], 24), sample.text.mid(i, 1).toStdString());
            }
        }
        start = end;
    }
}

// The title bar's texts drawn in its faces, one face per call (face <
// TitleFaces): the widgets' default font, which a text field lays out its
// empty text in as it is made, then the reading face at the search field's
// and the labels' sizes. Each face is a font match of its own, 1-2 ms: one
// a turn, shorter than a frame.
constexpr int TitleFaces = 3;

void drawTitleFace(const QString& fontFamily, int face)
{
    if (face == 0) {
        QFontMetrics(QFont()).height();
        return;
    }
    QImage canvas(64, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    const bool search = face == 1;
    painter.setFont(ReaderInitService::titleFont(
        fontFamily, search ? ReaderInitService::SearchFieldPixels : ReaderInitService::TitleLabelPixels));
    // The search field centres its hint: it may start anywhere between two pixels.
    const QString text = search ? QStringLiteral("输入搜索内容, 并回车") : QStringLiteral("字体帮助");
    for (qreal x : Places) painter.drawText(QPointF(x, 24), text);
}

// The characters one turn of the event loop draws: well under a millisecond,
// so input waits for no more than that.
constexpr int CharactersPerTurn = 16;

QPointer<QTimer>& idleDrawing()
{
    static QPointer<QTimer> timer;
    return timer;
}

// The pool the faces' warm-up measured on, until a reading window takes it.
struct WarmPool {
    std::mutex lock;
    std::unique_ptr<QThreadPool> pool;
    int expiry = 0;  // the pool's own, which a window's parse pool keeps
};

WarmPool& warmPool()
{
    static WarmPool* const kept = new WarmPool;
    return *kept;
}

// Its thread's fonts go before the application takes the font caches down;
// the pool ends its thread outside the lock.
void dropWarmPool()
{
    std::unique_ptr<QThreadPool> dropped;
    {
        std::lock_guard<std::mutex> guard(warmPool().lock);
        dropped = std::move(warmPool().pool);
    }
}

std::unique_ptr<QThreadPool> newParsePool()
{
    auto pool = std::make_unique<QThreadPool>();
    pool->setMaxThreadCount(1);
    return pool;
}

// The pool for the faces' warm-up, made once until taken.
QThreadPool* poolToWarm()
{
    std::lock_guard<std::mutex> guard(warmPool().lock);
    if (!warmPool().pool) {
        warmPool().pool = newParsePool();
        warmPool().expiry = warmPool().pool->expiryTimeout();
        // Waits for the first book however late it comes.
        warmPool().pool->setExpiryTimeout(-1);
        qAddPostRoutine(dropWarmPool);
    }
    return warmPool().pool.get();
}

}  // namespace

void ReaderInitService::initReaderObject()
{
    FreedMemory::limitWhatIsKept();
    QTLogProducter::createProducterInstance();
    QTFSManager::createInstance();
}

void ReaderInitService::initTheme() { ThemeService().initTheme(); }

void ReaderInitService::warmUp(const QString& fontFamily)
{
    warmUpFaces(fontFamily);
    warmUpTables();
}

void ReaderInitService::shareFaces(const QString& fontFamily)
{
    for (const QString& family : {fontFamily, FallbackFont::narrowMarks(), FallbackFont::family()}) {
        FontService::shareInstalledFamily(family);
    }
}

void ReaderInitService::warmUpFaces(const QString& fontFamily)
{
    poolToWarm()->start([fontFamily] {
        shareFaces(fontFamily);
        // The font database, the faces' matching and the face files are
        // shared by every thread, and so are the widths measured: a first
        // page of common characters at the default size then makes no font
        // on its parse thread.
        for (const QChar character : sampleText()) {
            TextMeasure::width(fontFamily, DefaultTextSize, QString(character).toStdString());
        }
        // And the descent the first page's lines sit on: the page thread then
        // builds no engine of the family for it.
        TextMeasure::descent(fontFamily, DefaultTextSize);
    });
    QThreadPool::globalInstance()->start([] {
        // Loads the plugins of the picture formats books use most.
        for (const char* format : {"PNG", "JPEG"}) {
            QImage picture(2, 2, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, format);
            QImage().loadFromData(bytes, format);
        }
        PictureDecoder::pool()->start([] {});
    });
}

std::unique_ptr<QThreadPool> ReaderInitService::takeParsePool()
{
    std::lock_guard<std::mutex> guard(warmPool().lock);
    if (!warmPool().pool) {
        return newParsePool();
    }
    // A window's idle parse thread ends as any pool's does.
    warmPool().pool->setExpiryTimeout(warmPool().expiry);
    return std::move(warmPool().pool);
}

void ReaderInitService::waitForWarmUp()
{
    // The pool's one thread takes its jobs in turn: the last one's end is the
    // end of those before. Its waitForDone would end the thread, and with it
    // the faces it keeps.
    QSemaphore done;
    {
        std::lock_guard<std::mutex> guard(warmPool().lock);
        if (warmPool().pool) {
            warmPool().pool->start([&done] { done.release(); });
        } else {
            done.release();
        }
    }
    done.acquire();
    QThreadPool::globalInstance()->waitForDone();
}

void ReaderInitService::warmUpTables()
{
    QThreadPool::globalInstance()->start([] {
        // Made or checked once for the process: a book's opening finds them done.
        BookReadHistoryDBService history;
        StressDBService stress;
        StressCacheDBService cache;
        DataBase::initTogether({&history, &stress, &cache});
    });
}

void ReaderInitService::warmUpDrawing(const QString& fontFamily)
{
    drawSample(fontFamily, 0, sampleSize());
    for (int face = 0; face < TitleFaces; ++face) drawTitleFace(fontFamily, face);
}

QFont ReaderInitService::catalogFont()
{
    QFont font;
    font.setPixelSize(CatalogPixels);
    return font;
}

QFont ReaderInitService::titleFont(const QString& fontFamily, int pixels)
{
    QFont font(fontFamily);
    font.setWeight(QFont::Normal);
    font.setPixelSize(pixels);
    return font;
}

void ReaderInitService::warmUpDrawingWhenIdle(const QString& fontFamily, QWidget* window)
{
    stopWarmUpDrawing();
    auto* timer = new QTimer(window);
    timer->setInterval(0);
    const int total = sampleSize();
    QObject::connect(timer, &QTimer::timeout, timer, [timer, fontFamily, total, done = 0, face = 0]() mutable {
        if (done < total) {
            drawSample(fontFamily, done, done + CharactersPerTurn);
            done += CharactersPerTurn;
            return;
        }
        drawTitleFace(fontFamily, face++);
        if (face == TitleFaces) {
            timer->stop();
            timer->deleteLater();
        }
    });
    idleDrawing() = timer;
    // Its turns would delay the window's first frame, whose paint makes
    // fonts of its own meanwhile.
    AfterFirstFrame::call(window, [timer = QPointer<QTimer>(timer)] {
        if (timer) timer->start();
    });
}

void ReaderInitService::stopWarmUpDrawing()
{
    if (QTimer* timer = idleDrawing()) {
        timer->stop();
        timer->deleteLater();
    }
    idleDrawing().clear();
}
