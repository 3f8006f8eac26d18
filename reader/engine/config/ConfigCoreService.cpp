#include "reader/engine/config/ConfigCoreService.h"

#include <QMutexLocker>

#include <algorithm>

namespace {

// Single page: a text column of this width is centred in the area.
constexpr int SingleColumnWidth = 700;
// Single page: the side margin never goes below this, so a narrow window keeps
// the text inside the page and leaves a band for the page-turning taps.
constexpr int MinSingleSideMargin = 20;
constexpr int DoubleSideMargin = 80;
// The bands above and below the text block; the page number sits in the lower one.
constexpr int TopMargin = 65;
constexpr int WordSpace = 3;
constexpr int FixedField = 20;

// Characters that may not begin a line, in the order the line builder checks
// them; the repeats are part of the list.
const char* const HeadChars[] = {
    "\u3002", ".", ",", "\uFF0C", ")", ";", "\uFF1B", ".", "\u3001", "\u3001", "\uFF09", ")",
    "\u201D", "\"", "\u300B", ";", "\uFF1B", ":", "\uFF1A", "?", "\uFF1F", "!", "\uFF01"};
// Characters that may not end a line.
const char* const TailChars[] = {"\u201C", "\"", "\uFF08", "(", "\u300A", "\u300B"};

}  // namespace

const QString ConfigCoreService::SelectedMenuEntryKey = QStringLiteral("SelectedMenuEntryKey");
const QString ConfigCoreService::StyleNameKey = QStringLiteral("StyleName");
const QString ConfigCoreService::FontNameKey = QStringLiteral("fontName");
const QString ConfigCoreService::LineSpaceKey = QStringLiteral("lineSpace");
const QString ConfigCoreService::TextSizeKey = QStringLiteral("textSize");
const QString ConfigCoreService::PageNumKey = QStringLiteral("pageNum");
const QString ConfigCoreService::StressLastUpdateTimesKey = QStringLiteral("StressLastUpdateTimes");
const QString ConfigCoreService::LeftPanelStautsKey = QStringLiteral("LeftPanelStauts");
const QString ConfigCoreService::ReadAreaSepLineStautsKey = QStringLiteral("ReadAreaSepLineStauts");
const QString ConfigCoreService::SeachHistoryKey = QStringLiteral("SeachHistory");
const QString ConfigCoreService::ReaderWindowSizeKey = QStringLiteral("ReaderWindowSize");
const QString ConfigCoreService::DefaultStressColor = QStringLiteral("#fdbebe");

std::atomic<ConfigCoreService*> ConfigCoreService::instance{nullptr};

ConfigCoreService::ConfigCoreService(const QString& userId, const QString& group, QThreadPool* pool)
    : userId(userId), group(group), pool(pool) {
    instance.store(this);
}

ConfigCoreService::~ConfigCoreService() {
    ConfigCoreService* self = this;
    instance.compare_exchange_strong(self, nullptr);
}

ConfigCoreService* ConfigCoreService::getInstance() { return instance.load(); }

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

QString ConfigCoreService::getStressColor(StressType type) {
    QMutexLocker locker(&lock);
    QString& color = type == StressHighlight ? colorB : type == StressHighlightNote ? colorC : colorA;
    if (color.isEmpty()) color = DefaultStressColor;
    return color;
}

QString ConfigCoreService::makeStressColorKey(StressType type) const {
    return userId + "_" + group + "_" + QString::number(static_cast<int>(type));
}

void ConfigCoreService::setTextSize(int size) {
    QMutexLocker locker(&lock);
    textSize = size;
}

void ConfigCoreService::setLineSpace(LineSpace space) {
    QMutexLocker locker(&lock);
    lineSpace = space;
}

void ConfigCoreService::setFontName(const QString& name) {
    if (name.isEmpty()) return;
    QMutexLocker locker(&lock);
    fontName = name;
}

void ConfigCoreService::setPageNum(PageIndexService::PageNum mode) {
    QMutexLocker locker(&lock);
    pageNum = mode;
}

void ConfigCoreService::setStyleName(const QString& name) {
    QMutexLocker locker(&lock);
    styleName = name;
}

void ConfigCoreService::setSelectedMenuEntry(const QString& entry) {
    QMutexLocker locker(&lock);
    menuEntry = entry;
}

void ConfigCoreService::setStressLastUpdateTimes(long long times) {
    QMutexLocker locker(&lock);
    lastNoteSync = times;
}

void ConfigCoreService::setLeftPanelStauts(bool open) {
    QMutexLocker locker(&lock);
    leftPanelOpen = open;
}

void ConfigCoreService::setReadAreaSepLineStauts(bool shown) {
    QMutexLocker locker(&lock);
    spineShown = shown;
}

void ConfigCoreService::setSeachHistory(const QString& history) {
    QMutexLocker locker(&lock);
    searchHistory = history;
}

void ConfigCoreService::setReaderWindowSize(QSize size) {
    QMutexLocker locker(&lock);
    windowSize = size;
}

void ConfigCoreService::setStressColor(StressType type, const QString& color) {
    QMutexLocker locker(&lock);
    if (type == StressHighlightNote) colorC = color;
    else if (type == StressHighlight) colorB = color;
    else if (type == StressUnderline) colorA = color;
}

void ConfigCoreService::setReaderAreaSize(QSize size) {
    QMutexLocker locker(&lock);
    areaSize = size;
}

void ConfigCoreService::setDefaultFontName(const QString& name) {
    QMutexLocker locker(&lock);
    defaultFontName = name;
}

ReadAreaConfig ConfigCoreService::getCurrentReadAreaConfig() const {
    QMutexLocker locker(&lock);
    const int width = areaSize.width();
    const int height = areaSize.height();
    const int sideMargin = pageNum == PageIndexService::SinglePage
                               ? std::max(MinSingleSideMargin, (width - SingleColumnWidth) / 2)
                               : DoubleSideMargin;
    ReadAreaConfig config;
    config.width = width;
    config.height = height;
    config.scale = 1.0f;
    config.readWidth = width - 2 * sideMargin;
    config.readHeight = height - 2 * TopMargin;
    config.fontSize = textSize;
    config.hostField7 = FixedField;
    config.lineSpace = lineSpace;
    config.sideMargin = sideMargin;
    config.hostField10 = TopMargin;
    config.wordSpace = WordSpace;
    return config;
}

void ConfigCoreService::initRowBothEndsChar() {
    headCharList.assign(std::begin(HeadChars), std::end(HeadChars));
    tailCharList.assign(std::begin(TailChars), std::end(TailChars));
}
