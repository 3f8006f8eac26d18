#pragma once

#include "core/parse/host/ReadAreaConfig.h"
#include "reader/engine/api/StressType.h"
#include "reader/engine/config/ConfigCoreStore.h"
#include "reader/engine/config/LineSpace.h"
#include "reader/engine/page/PageIndexService.h"

#include <QMutex>
#include <QSize>
#include <QString>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class QThreadPool;

// The reading settings of one user for one book, kept in config under owner =
// the user id and group = the book id. The window changes them on the UI
// thread while the layout, the painting and the parse read them on other
// threads, so every value is read and written under one lock. Each setter
// queues a save of its own, holding a copy of its setting and value.
class ConfigCoreService {
public:
    static const QString SelectedMenuEntryKey;
    static const QString StyleNameKey;
    static const QString FontNameKey;
    static const QString LineSpaceKey;
    static const QString TextSizeKey;
    static const QString PageNumKey;
    static const QString StressLastUpdateTimesKey;
    static const QString LeftPanelStautsKey;
    static const QString LeftPanelWidthKey;
    static const QString ReadAreaSepLineStautsKey;
    static const QString SeachHistoryKey;
    static const QString ReaderWindowSizeKey;

    static const QString DefaultStressColor;  // "#fdbebe"
    // The default reading face until the window hands in the application's
    // font: a system face that has the CJK characters (Debian fonts-wqy-microhei).
    static const QString ReadingFontFamily;

    // pool runs the background saves; not owned (null: save at once).
    ConfigCoreService(const QString& userId, const QString& group, QThreadPool* pool);
    ~ConfigCoreService();
    ConfigCoreService(const ConfigCoreService&) = delete;
    ConfigCoreService& operator=(const ConfigCoreService&) = delete;

    // The most recently constructed settings that still exist, or null.
    static ConfigCoreService* getInstance();
    // The application's one database file, where the settings and the
    // engine's tables live.
    static QString dataBaseName();

    // Reads every setting; a missing one takes its first-open default.
    void loadParameter();

    const QString& getUserId() const { return userId; }
    const QString& getGroup() const { return group; }

    int getTextSize() const;
    LineSpace getLineSpace() const;
    PageIndexService::PageNum getPageNum() const;
    QString getStyleName() const;
    QString getSelectedMenuEntry() const;
    QString getSeachHistory() const;
    qint64 getStressLastUpdateTimes() const;
    bool getLeftPanelStauts() const;
    // The left panel's width as the reader last dragged it; 0 when never.
    int getLeftPanelWidth() const;
    bool getReadAreaSepLineStauts() const;
    QSize getReaderWindowSize() const;
    // The chosen font, or the default font when none is chosen.
    QString getFontName() const;
    // Colour B for highlights (3), colour C for highlights with a note (5),
    // colour A for every other kind.
    QString getStressColor(StressType type);

    void setTextSize(int size);
    void setLineSpace(LineSpace space);
    // An empty name keeps the earlier font.
    void setFontName(const QString& name);
    void setPageNum(PageIndexService::PageNum mode);
    void setStyleName(const QString& name);
    void setSelectedMenuEntry(const QString& entry);
    void setStressLastUpdateTimes(long long times);
    void setLeftPanelStauts(bool open);
    void setLeftPanelWidth(int width);
    void setReadAreaSepLineStauts(bool shown);
    // An empty history clears the stored one.
    void setSeachHistory(const QString& history);
    void setReaderWindowSize(QSize size);
    void setStressColor(StressType type, const QString& color);
    // The setting name of a kind's colour: user id, "_", book id, "_", kind.
    QString makeStressColorKey(StressType type) const;

    // Memory only.
    void setReaderAreaSize(QSize size);
    void setDefaultFontName(const QString& name);

    // A copy of the reading area's geometry for the current size and settings;
    // each caller and each parse keeps its own, so a later change never tears
    // a record somebody is reading.
    ReadAreaConfig getCurrentReadAreaConfig() const;

    // Fills the characters that may not begin and may not end a line.
    void initRowBothEndsChar();
    const std::vector<std::string>& getHeadCharList() const { return headCharList; }
    const std::vector<std::string>& getTailCharList() const { return tailCharList; }

private:
    static std::atomic<ConfigCoreService*> instance;

    // Queues the save of a value just set; called with the lock held, so
    // saves of one setting are ticketed in the order their values were set.
    void save(ConfigCoreStore::Write how, const QString& name, const QString& value = QString(), int number = 0);

    const QString userId;
    const QString group;  // the book id as decimal text
    QThreadPool* pool;
    std::shared_ptr<ConfigCoreStore> store;

    mutable QMutex lock;
    QSize areaSize{-1, -1};
    QSize windowSize{-1, -1};
    QString styleName = QStringLiteral("4");
    int textSize = 18;
    LineSpace lineSpace = LineSpaceMiddle;
    QString fontName;
    QString defaultFontName = ReadingFontFamily;
    QString colorA = DefaultStressColor;
    QString colorB = DefaultStressColor;
    QString colorC = DefaultStressColor;
    QString menuEntry = QStringLiteral("Follow");
    bool leftPanelOpen = true;
    int leftPanelWidth = 0;
    bool spineShown = true;
    qint64 lastNoteSync = 0;
    QString searchHistory;
    PageIndexService::PageNum pageNum = PageIndexService::DoublePage;

    std::vector<std::string> headCharList;
    std::vector<std::string> tailCharList;
};
