#pragma once

#include "reader/engine/paint/AbstractPagePaintService.h"
#include "reader/engine/paint/PageNumberText.h"
#include "reader/engine/paint/PictureCache.h"
#include "reader/engine/paint/PictureDecoder.h"
#include "reader/engine/paint/PictureStore.h"
#include "reader/engine/paint/ReadableColours.h"
#include "reader/engine/paint/ShapedWords.h"
#include "reader/engine/paint/StressPainter.h"
#include "reader/engine/style/StyleService.h"

#include <QColor>
#include <QObject>
#include <QPixmap>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AbstractReadService;
class ConfigCoreService;
struct PageIndexHandle;
class PageStyle;
class ParseFinishData;
class PixmapService;
class QPen;
class QTTextStyle;
class TableUnit;
class TextImageElement;
class TextPageService;
struct Book;

// The page painter of one open book: builds the shown Page through the page
// builder, keeps the selection, draws the page's text and hit-tests the page.
// Book pictures are made ready to draw (read, decoded, scaled, greyed) off
// the painting thread and kept in the painter's picture store; a page whose
// picture is not made yet is painted without it and painted again, through
// the window's repaint, once it is.
class PagePaintService : public AbstractPagePaintService {
public:
    // The flag is accepted for the facade's call; the builder never traces.
    PagePaintService(Book* book, AbstractReadService* service, bool);
    ~PagePaintService() override;
    PagePaintService(const PagePaintService&) = delete;
    PagePaintService& operator=(const PagePaintService&) = delete;

    void drawTextLineBackground(TextPage* page, PaintService* painter) override;
    void drawTextLine(TextPage* page, std::vector<AbstractTextStressBase*>* stresses, PaintService* painter) override;
    void drawTextLine(TextPage* page, TextLine* line, int count, PaintService* painter) override;
    void setTextStyle(ElementArea* area, PaintService* painter) override;
    void drawPageNumber(int x, int y, int pageNumber, int totalPages, PaintService* painter) override;

    void preparePageByPageIndex() override;
    Page* getPage() override;
    TextParagraphService* getTextParagraphService(Position* position) override;
    ParseFinishData* getParseFinishData();

    QPair<ElementArea*, ElementArea*> findElementForBothEnd(Stress* stress) override;
    ElementArea* findElementFromPoint(bool exact, QPoint* point) override;

    void initSelectionParameter(ElementArea* area, QPoint* point) override;
    void setFixedStartPosition(ElementArea* area) override;
    TextSelection* getSelection() override;
    void stopSelectionThisTextPage() override;
    void findSelectionAndToStressList(TextPage* page, std::vector<AbstractTextStressBase*>* stresses) override;
    void markHighlightedWords(TextPage* page) override;

    TextPageService* getTextPageService() { return textPageService.get(); }
    // The painter's own pictures (separator, mark icons) and the painter of
    // the marks, for the facade's part of the painting.
    PictureCache* getPictureCache() { return &icons; }
    StressPainter* getStressPainter() { return &stressPainter; }
    // The current theme; a plain black-on-white one while the window has none.
    const PageStyle& theme();
    // From beginPaint to endPaint the theme, the reading font and its size are
    // read once, not for every word: the settings do not change within a
    // paint, which holds the reading mutex. Outside a paint they are read live.
    // The painter, where given, is the one prepareGlyphs finds glyphs for.
    void beginPaint(const PaintService* on = nullptr);
    void endPaint();

    // Finds the glyphs of the page's characters in their text styles, so that
    // painting the page lays none of them out (for the page laid out ahead,
    // while the window idles).
    void prepareGlyphs(const Page& page);
    // The style's font size in pixels; the reading font size without a style
    // or for a size of 0 or less.
    int getFontSize(QTTextStyle* style);
    // What is behind a word on the page: its own background, else its block's
    // (nullptr: none), else the theme's page, as the theme lets them show.
    QColor backgroundOf(ElementArea* area, const QColor* block);
    // The colour a word is drawn in on that background.
    QColor wordColour(ElementArea* area, const QColor& background);
    static const QColor* cellBackground(const TableUnit* unit);
    // The current theme's rules for book colours.
    const ReadableColours& colours();
    // Dotted, dashed and solid borders set the pen's line style; others leave it.
    static void setBorderStyle(int borderStyle, QPen* pen);

    // A page background: the entry filling target (enlarged keeping its
    // proportions, cut to the target), once made.
    void drawBackground(const std::string& archive, const std::string& entry, const QRect& target,
                        PaintService* painter);
    // Asks for the pictures of the prepared page at the sizes laid out, before
    // anything else is made. Called under the reading mutex once a page is prepared.
    void askForShownPictures();
    // Asks for the pictures of the pages the next turns and the turn back
    // show, so that turning to them finds them made. Called under the
    // reading mutex once a prepared page's frame is up.
    void preloadNeighbourPictures();
    // How many turns ahead pictures are made (within half the store's
    // budget): a large picture takes tens of milliseconds to decode, and
    // quick turns come every few.
    static constexpr int PreloadTurns = 32;
    // Paragraphs a page's preparation reads at most, per page it shows, to
    // find the pictures ahead; the look-ahead goes on from there at the next
    // preparation.
    static constexpr int PreloadParagraphsPerPage = 64;
    // At an open or a jump nothing ahead is read yet and the decoders wait:
    // the first preparation reads further.
    static constexpr int PreloadParagraphsAfterJump = 512;
    // Asks again, as wanted by the preparation under way, for the pictures of
    // the turn back and of the next RestTurns turns only, of those the last
    // look ahead found: once the turns pause the rest need not stay resident
    // (up to half the store), and the next preparation asks for them again.
    // Called under the reading mutex.
    void askForRestingPictures();
    static constexpr int RestTurns = 2;
    // Where the decoder reads entries from; by default the book's archive.
    void setPictureReader(PictureDecoder::Read read);
    // Blocks until every picture asked for is made.
    void waitForPictures();
    // Blocks until the pictures a paint went without are made.
    void waitForPicturesPaintedWithout();
    PictureStore* getPictureStore() { return pictures.get(); }
    // Pictures a paint had to leave out, to be painted again once made.
    int getPicturesPaintedWithout() const { return pictures->paintedWithout(); }

private:
    PictureStore::Request pictureRequest(const TextImageElement* image, QSize size);
    // The picture made for the request; else it is asked for, and a picture
    // of the name at another size (scaled) or none stands in.
    QImage readyPicture(const PictureStore::Request& request);
    void askForPicture(const PictureStore::Request& request, bool urgent, bool awaited);
    // Reads the paragraphs from one position number up to another, at most
    // the given count of them, and tells found of each picture at its shown
    // size until found says no. Returns where it stopped: the position not
    // read yet (the picture found said no to), or to.
    std::int64_t scanPictures(std::int64_t from, std::int64_t to, int paragraphs,
                              const std::function<bool(std::int64_t, TextImageElement*, QSize)>& found);
    // Asks for the pictures of the pages from next on, up to PreloadTurns
    // turns, reading only paragraphs not read for an earlier page.
    void lookAhead(ParseFinishData* data, const PageIndexHandle& next, int perTurn);
    // Calls onward with the first page the next turn shows and the pages a
    // turn moves by, then asks for the pictures of the turn back; nothing
    // when no page is shown or the parse has no data yet.
    void askAroundShown(const std::function<void(ParseFinishData*, const PageIndexHandle&, int)>& onward);
    // The size the layout gives a picture on a line of its own.
    QSize expectedSize(const TextImageElement* image);
    void listenForPictures();
    void drawImage(TextImageElement* image, int x, int y, int width, int height, PaintService* painter);
    // A word on its block's background (nullptr: none).
    void drawWord(ElementArea* area, const QColor* block, PaintService* painter);
    // The painter's font and pen for the area's word.
    void applyWordLook(ElementArea* area, const QColor* block, PaintService* painter);
    // The last of the line's areas from `from` on that are drawn as one shaped
    // word with it: letters of a right-to-left script in one look, at most
    // ShapedWords::MostUnits; `from` itself for any other.
    static std::size_t shapedWordEnd(const std::vector<ElementArea*>& areas, std::size_t from);
    // The areas from `from` to `to`: one word, or letters drawn as one
    // shaped text, which joins and orders them.
    void drawWords(const std::vector<ElementArea*>& areas, std::size_t from, std::size_t to, const QColor* block,
                   PaintService* painter);
    // The text of those areas' words.
    static QString textOf(const std::vector<ElementArea*>& areas, std::size_t from, std::size_t to);
    void applyTextStyle(ElementArea* area, QColor colour, int size, PaintService* painter);
    // A shape in the box (itemStart - 20, y, w, h); a text ends a gap before
    // itemStart, the item's first character, however wide the number. For a
    // right-to-left item all mirrored: itemStart is where its first
    // character ends, and the marker stands on its right.
    void paintItem(int number, int type, int itemStart, bool rightToLeft, int y, int baseline, int w, int h,
                   int fontSize, const QColor& colour, PaintService* painter);
    void paintBorder(TextLine* line, PaintService* painter);
    void paintBorderSide(int side, TextLine* line, PaintService* painter);
    void paintTR(TextLine* line, PaintService* painter);
    void paintTableUnit(TableUnit* unit, PaintService* painter);

    bool debug = false;
    Book* book;
    std::unique_ptr<Page> page;
    AbstractReadService* service;
    ConfigCoreService* config;
    std::unique_ptr<TextSelection> selection;
    std::unique_ptr<TextPageService> textPageService;
    std::unique_ptr<PixmapService> pixmapService;
    // The painter's own small pictures, drawn from the program's resources.
    PictureCache icons{4u << 20};
    std::shared_ptr<PictureStore> pictures = std::make_shared<PictureStore>();
    PictureDecoder::Read pictureReader;
    // The pictures found ahead so far: the paragraphs from `from` up to
    // `scanned` (position numbers) are read, and what they show is in
    // `found`, in book order. The look-ahead reads only what it has not read
    // yet, as long as the shown page stays within that stretch and the
    // pictures' sizes stay as they were.
    struct AheadPicture {
        std::int64_t at;
        PictureStore::Request request;
        std::size_t bytes;
    };
    struct AheadScan {
        std::int64_t from = -1;
        std::int64_t scanned = -1;
        std::vector<AheadPicture> found;
        QSize area;
        bool grey = false;
    };
    AheadScan ahead;
    // Receives the decoder's repaints on the painter's thread; the
    // destructor stops the store's calls before it goes.
    QObject pictureCalls;
    std::unique_ptr<ReadableColours> readable;
    const PageStyle* readableTheme = nullptr;
    struct PaintSettings {
        const PageStyle* theme;
        QString family;
        StyleService sizes;
        int textSize;
    };
    std::optional<PaintSettings> painting;
    // The resolution and layout direction of the last paint's painter (0: none yet).
    int paintedResolution = 0;
    Qt::LayoutDirection paintedDirection = Qt::LayoutDirectionAuto;
    // The colour and size of the last word drawn in a paint, by what they
    // follow from: the words of a line mostly share them, and working out a
    // readable colour takes a while.
    struct WordLook {
        const QTTextStyle* style = nullptr;
        const QColor* block = nullptr;
        bool marked = false;
        bool link = false;
        QColor colour;
        int size = 0;
        // Set on this painter (none: not yet) as of its text state serial,
        // and whether in the narrow marks' face.
        const PaintService* on = nullptr;
        quint64 applied = 0;
        bool narrow = false;

        bool sameAs(const WordLook& other) const
        {
            return style == other.style && block == other.block && marked == other.marked && link == other.link;
        }
    };
    std::optional<WordLook> lastWord;
    ShapedWords shapedWords;
    StressPainter stressPainter{&icons};
    PageNumberText pageNumbers;
};
