/*
 * Keeps one user's reading settings for one book in memory and mirrors changes to the config
 * store. The constructor opens the store and publishes the object, but the fields hold first-open
 * defaults until loadParameter has read the rows. From then on the getters answer from memory, and
 * each persistent setter changes its field and hands a ticketed copy to save, which writes it on
 * the pool or at once. The area size and the default font name are never stored; they feed
 * getCurrentReadAreaConfig and getFontName.
 */
#include "reader/engine/config/ConfigCoreService.h"

#include "app/foundation/config/AppPaths.h"

#include <QMutexLocker>
#include <QRegularExpression>
#include <QRunnable>
#include <QThreadPool>

#include <algorithm>

namespace {

// Single page: a text column of this width is centred in the area.
constexpr int SingleColumnWidth = 700;
// Single page: the side margin never goes below this, so a narrow window keeps
// the text inside the page and leaves a band for the page-turning taps.
constexpr int MinSingleSideMargin = 20;
// Used for every mode except single page. It does not grow with the window: an area 1000 wide
// leaves 1000 - 160 = 840 for reading.
constexpr int DoubleSideMargin = 80;
// The bands above and below the text block; the page number sits in the lower one.
constexpr int TopMargin = 65;
constexpr int WordSpace = 3;
// Goes unchanged into hostField7; neither the area size nor a setting affects it.
constexpr int FixedField = 20;

// Characters that may not begin a line (closing marks), in the order the line
// builder checks them; the repeats are part of the list. A character stands in
// one list only: a mark in both would be pulled up and pushed down at once.
const char* const HeadChars[] = {
    "\u3002", ".", ",", "\uFF0C", ")", ";", "\uFF1B", ".", "\u3001", "\u3001", "\uFF09", ")",
    "\u201D", "\"", "\u300B", ";", "\uFF1B", ":", "\uFF1A", "?", "\uFF1F", "!", "\uFF01",
    "\u300D", "\u300F", "\u3011", "\u3009", "\u3015", "\u3017", "\u3019", "\uFF3D", "\uFF5D", "\uFF63"};
// Characters that may not end a line (opening marks).
const char* const TailChars[] = {"\u201C", "\uFF08", "(",      "\u300A", "\u300C", "\u300E", "\u3010",
                                 "\u3008", "\u3014", "\u3016", "\u3018", "\uFF3B", "\uFF5B", "\uFF62"};

}  // namespace

// These strings name the stored rows. Respelling one, odd spellings included, would leave values
// already saved under the old name unread.
const QString ConfigCoreService::SelectedMenuEntryKey = QStringLiteral("SelectedMenuEntryKey");
const QString ConfigCoreService::StyleNameKey = QStringLiteral("StyleName");
const QString ConfigCoreService::FontNameKey = QStringLiteral("fontName");
const QString ConfigCoreService::LineSpaceKey = QStringLiteral("lineSpace");
const QString ConfigCoreService::TextSizeKey = QStringLiteral("textSize");
const QString ConfigCoreService::PageNumKey = QStringLiteral("pageNum");
const QString ConfigCoreService::StressLastUpdateTimesKey = QStringLiteral("StressLastUpdateTimes");
const QString ConfigCoreService::LeftPanelStautsKey = QStringLiteral("LeftPanelStauts");
const QString ConfigCoreService::LeftPanelWidthKey = QStringLiteral("LeftPanelWidth");
const QString ConfigCoreService::ReadAreaSepLineStautsKey = QStringLiteral("ReadAreaSepLineStauts");
const QString ConfigCoreService::SeachHistoryKey = QStringLiteral("SeachHistory");
const QString ConfigCoreService::ReaderWindowSizeKey = QStringLiteral("ReaderWindowSize");
const QString ConfigCoreService::DefaultStressColor = QStringLiteral("#fdbebe");
const QString ConfigCoreService::ReadingFontFamily = QStringLiteral("WenQuanYi Micro Hei");

// Atomic because getInstance reads it without a lock; the mutex belongs to each object and cannot
// guard a pointer shared by all of them.
std::atomic<ConfigCoreService*> ConfigCoreService::instance{nullptr};

ConfigCoreService::ConfigCoreService(const QString& userId, const QString& group, QThreadPool* pool)
    : userId(userId),
      group(group),
      pool(pool),
      store(std::make_shared<ConfigCoreStore>(dataBaseName(), userId, group)) {
    instance.store(this);
}

// Clears the pointer only while it still names this object, so destroying an older object after a
// newer one was built leaves the newer one published.
ConfigCoreService::~ConfigCoreService() {
    ConfigCoreService* self = this;
    instance.compare_exchange_strong(self, nullptr);
}

ConfigCoreService* ConfigCoreService::getInstance() { return instance.load(); }

QString ConfigCoreService::dataBaseName() { return AppPaths::databaseFilePath(); }

// Reads all rows into locals first and then assigns the fields in one locked step. Call it before
// the first setter, since it overwrites the fields with whatever the reads returned.
void ConfigCoreService::loadParameter() {
    auto colorOrDefault = [this](StressType type) {
        const QString color = store->text(makeStressColorKey(type));
        return color.isEmpty() ? DefaultStressColor : color;
    };
    const QString loadedColorA = colorOrDefault(StressUnderline);
    const QString loadedColorB = colorOrDefault(StressHighlight);
    const QString loadedColorC = colorOrDefault(StressHighlightNote);
    const QString loadedStyle = store->text(StyleNameKey);
    const QString loadedMenu = store->text(SelectedMenuEntryKey);
    // Kept as text because the integer reading returns an int, too narrow for this value. Missing
    // or non-numeric text converts to 0.
    const qint64 loadedSync = store->text(StressLastUpdateTimesKey).toLongLong();
    const int loadedPageNum = store->integer(PageNumKey);
    const QString loadedHistory = store->text(SeachHistoryKey);
    const QString loadedFont = store->text(FontNameKey);
    const int loadedTextSize = store->integer(TextSizeKey);
    const int loadedLineSpace = store->integer(LineSpaceKey);
    // Unsigned, so a negative number turns into a very large one and fails the "< 2" test below.
    const unsigned loadedLeftPanel = static_cast<unsigned>(store->integer(LeftPanelStautsKey));
    const int loadedLeftPanelWidth = store->integer(LeftPanelWidthKey);
    // Hidden is stored as 0, which the integer reading cannot tell from a
    // missing row; a missing row means shown.
    const QString loadedSpine = store->text(ReadAreaSepLineStautsKey);
    // "width-height"; anything else counts as no stored size.
    static const QRegularExpression sizeText(QStringLiteral("^(-?\\d+)-(-?\\d+)$"));
    // "1200-800" gives 1200 and 800. The optional minus signs let the unset size, which is saved
    // as "-1--1", match as well.
    const QRegularExpressionMatch size = sizeText.match(store->text(ReaderWindowSizeKey));

    // Taken only after the last store read, so readers on other threads wait for a few assignments
    // and not for the database, and no area record is built from half-loaded settings.
    QMutexLocker locker(&lock);
    colorA = loadedColorA;
    colorB = loadedColorB;
    colorC = loadedColorC;
    styleName = loadedStyle.isEmpty() ? QStringLiteral("4") : loadedStyle;
    menuEntry = loadedMenu.isEmpty() ? QStringLiteral("Follow") : loadedMenu;
    lastNoteSync = loadedSync;
    // 0 is also what a missing row reads as, so it selects double page; another number is taken as
    // the enum value.
    pageNum = loadedPageNum == 0 ? PageIndexService::DoublePage
                                 : static_cast<PageIndexService::PageNum>(loadedPageNum);
    searchHistory = loadedHistory;
    fontName = loadedFont;
    // A 0 gives the default size 18 here and, by the same rule, the middle line spacing below.
    textSize = loadedTextSize == 0 ? 18 : loadedTextSize;
    lineSpace = loadedLineSpace == 0 ? LineSpaceMiddle : static_cast<LineSpace>(loadedLineSpace);
    // Open is saved as 1 and closed as 2, and a missing row reads as 0, so 0 and 1 open the panel.
    leftPanelOpen = loadedLeftPanel < 2;
    leftPanelWidth = qMax(0, loadedLeftPanelWidth);
    spineShown = loadedSpine.isEmpty() || loadedSpine.toInt() != 0;
    windowSize = size.hasMatch() ? QSize(size.captured(1).toInt(), size.captured(2).toInt()) : QSize(-1, -1);
}

// Takes the ticket in the setter's own thread, before anything is queued, so pool threads may run
// the jobs in a different order without an older value winning.
void ConfigCoreService::save(ConfigCoreStore::Write how, const QString& name, const QString& value, int number) {
    const quint64 ticket = store->nextTicket();
    std::shared_ptr<ConfigCoreStore> target = store;
    // Captures the store's shared pointer and copies of the arguments but not this, because the
    // job may run after the settings object is destroyed.
    auto job = [target, ticket, how, name, value, number] { target->write(ticket, how, name, value, number); };
    // Without a pool the write happens inside the setter's call, with the settings lock still
    // held. Otherwise the pool deletes the runnable after it has run.
    if (pool == nullptr) job();
    else pool->start(QRunnable::create(job));
}

int ConfigCoreService::getTextSize() const {
    QMutexLocker locker(&lock);
    return textSize;
}

LineSpace ConfigCoreService::getLineSpace() const {
    QMutexLocker locker(&lock);
    return lineSpace;
}

PageIndexService::PageNum ConfigCoreService::getPageNum() const {
    QMutexLocker locker(&lock);
    return pageNum;
}

// The returned copy is made before the locker is destroyed, so a setter on another thread cannot
// change the string during the copy.
QString ConfigCoreService::getStyleName() const {
    QMutexLocker locker(&lock);
    return styleName;
}

QString ConfigCoreService::getSelectedMenuEntry() const {
    QMutexLocker locker(&lock);
    return menuEntry;
}

QString ConfigCoreService::getSeachHistory() const {
    QMutexLocker locker(&lock);
    return searchHistory;
}

qint64 ConfigCoreService::getStressLastUpdateTimes() const {
    QMutexLocker locker(&lock);
    return lastNoteSync;
}

bool ConfigCoreService::getLeftPanelStauts() const {
    QMutexLocker locker(&lock);
    return leftPanelOpen;
}

int ConfigCoreService::getLeftPanelWidth() const {
    QMutexLocker locker(&lock);
    return leftPanelWidth;
}

bool ConfigCoreService::getReadAreaSepLineStauts() const {
    QMutexLocker locker(&lock);
    return spineShown;
}

QSize ConfigCoreService::getReaderWindowSize() const {
    QMutexLocker locker(&lock);
    return windowSize;
}

QString ConfigCoreService::getFontName() const {
    QMutexLocker locker(&lock);
    return fontName.isEmpty() ? defaultFontName : fontName;
}

// Not const, because a colour that was set to an empty text is replaced by the default in the
// field itself.
QString ConfigCoreService::getStressColor(StressType type) {
    QMutexLocker locker(&lock);
    QString& color = type == StressHighlight ? colorB : type == StressHighlightNote ? colorC : colorA;
    if (color.isEmpty()) color = DefaultStressColor;
    return color;
}

// User "u1", book "42" and a highlight (3) give "u1_42_3". loadParameter and setStressColor both
// build their names here, so the two stay in step.
QString ConfigCoreService::makeStressColorKey(StressType type) const {
    return userId + "_" + group + "_" + QString::number(static_cast<int>(type));
}

// The size travels in the number argument, as the Integer way of writing ignores the text. A
// stored 0 would come back as 18 on the next load.
void ConfigCoreService::setTextSize(int size) {
    QMutexLocker locker(&lock);
    textSize = size;
    save(ConfigCoreStore::Integer, TextSizeKey, QString(), size);
}

void ConfigCoreService::setLineSpace(LineSpace space) {
    QMutexLocker locker(&lock);
    lineSpace = space;
    save(ConfigCoreStore::Integer, LineSpaceKey, QString(), space);
}

// As an empty name is turned away, this setter cannot bring back the default font once another one
// is chosen.
void ConfigCoreService::setFontName(const QString& name) {
    if (name.isEmpty()) return;
    QMutexLocker locker(&lock);
    fontName = name;
    save(ConfigCoreStore::Text, FontNameKey, name);
}

void ConfigCoreService::setPageNum(PageIndexService::PageNum mode) {
    QMutexLocker locker(&lock);
    pageNum = mode;
    save(ConfigCoreStore::ReplaceText, PageNumKey, PageIndexService::getPageNumString(mode));
}

void ConfigCoreService::setStyleName(const QString& name) {
    QMutexLocker locker(&lock);
    styleName = name;
    save(ConfigCoreStore::Text, StyleNameKey, name);
}

void ConfigCoreService::setSelectedMenuEntry(const QString& entry) {
    QMutexLocker locker(&lock);
    menuEntry = entry;
    save(ConfigCoreStore::Text, SelectedMenuEntryKey, entry);
}

// Saved as decimal text, since the number argument of save is an int and could not hold every
// 64-bit value.
void ConfigCoreService::setStressLastUpdateTimes(long long times) {
    QMutexLocker locker(&lock);
    lastNoteSync = times;
    save(ConfigCoreStore::Text, StressLastUpdateTimesKey, QString::number(times));
}

// Closed is 2 and not 0, because loadParameter takes 0 for a missing row and opens the panel.
void ConfigCoreService::setLeftPanelStauts(bool open) {
    QMutexLocker locker(&lock);
    leftPanelOpen = open;
    save(ConfigCoreStore::Integer, LeftPanelStautsKey, QString(), open ? 1 : 2);
}

void ConfigCoreService::setLeftPanelWidth(int width) {
    QMutexLocker locker(&lock);
    leftPanelWidth = width;
    save(ConfigCoreStore::Integer, LeftPanelWidthKey, QString(), width);
}

void ConfigCoreService::setReadAreaSepLineStauts(bool shown) {
    QMutexLocker locker(&lock);
    spineShown = shown;
    save(ConfigCoreStore::Integer, ReadAreaSepLineStautsKey, QString(), shown ? 1 : 0);
}

// A plain Text write ignores an empty value, so clearing has to remove the row; otherwise the old
// history would return on the next load.
void ConfigCoreService::setSeachHistory(const QString& history) {
    QMutexLocker locker(&lock);
    searchHistory = history;
    save(ConfigCoreStore::TextOrRemove, SeachHistoryKey, history);
}

// The text must keep the "width-height" form that loadParameter matches, or the size counts as not
// stored.
void ConfigCoreService::setReaderWindowSize(QSize size) {
    QMutexLocker locker(&lock);
    windowSize = size;
    save(ConfigCoreStore::Text, ReaderWindowSizeKey,
         QString::number(size.width()) + "-" + QString::number(size.height()));
}

// Only the underline kind writes colour A. Other kinds that getStressColor answers with colour A
// leave it unchanged when they are set.
void ConfigCoreService::setStressColor(StressType type, const QString& color) {
    QMutexLocker locker(&lock);
    if (type == StressHighlightNote) colorC = color;
    else if (type == StressHighlight) colorB = color;
    else if (type == StressUnderline) colorA = color;
    save(ConfigCoreStore::Text, makeStressColorKey(type), color);
}

void ConfigCoreService::setReaderAreaSize(QSize size) {
    QMutexLocker locker(&lock);
    areaSize = size;
}

void ConfigCoreService::setDefaultFontName(const QString& name) {
    QMutexLocker locker(&lock);
    defaultFontName = name;
}

// Computes the whole record under one lock, so the size, page mode, font size and line spacing in
// it belong together. Call setReaderAreaSize first: the initial area is -1 by -1, which makes the
// reading width and height negative.
ReadAreaConfig ConfigCoreService::getCurrentReadAreaConfig() const {
    QMutexLocker locker(&lock);
    const int width = areaSize.width();
    const int height = areaSize.height();
    // Single page, width 1000: (1000 - 700) / 2 = 150 on each side, leaving 700 for text. At width
    // 720 the half is only 10, so the minimum 20 applies and 680 is left.
    const int sideMargin = pageNum == PageIndexService::SinglePage
                               ? std::max(MinSingleSideMargin, (width - SingleColumnWidth) / 2)
                               : DoubleSideMargin;
    ReadAreaConfig config;
    config.width = width;
    config.height = height;
    config.scale = 1.0f;
    config.readWidth = width - 2 * sideMargin;
    // A height of 800 leaves 800 - 130 = 670 for text.
    config.readHeight = height - 2 * TopMargin;
    config.fontSize = textSize;
    config.hostField7 = FixedField;
    config.lineSpace = lineSpace;
    config.sideMargin = sideMargin;
    config.hostField10 = TopMargin;
    config.wordSpace = WordSpace;
    return config;
}

// Runs without the lock, and the list getters return references, so fill the lists before another
// thread reads them. A second call replaces the contents and does not append.
void ConfigCoreService::initRowBothEndsChar() {
    headCharList.assign(std::begin(HeadChars), std::end(HeadChars));
    tailCharList.assign(std::begin(TailChars), std::end(TailChars));
}
