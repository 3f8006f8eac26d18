/*
 * Runs the start-up steps one after the other and emits initFinish once the last has returned:
 * tables, settings, network settings, resources, log, font list. The order matters, because later
 * steps read what earlier ones have set up. The font step merges the lists from the injected
 * family source, gives known families a Chinese display name and stores the result in the
 * settings' shared list.
 */
#include "shell/main/AppInitService.h"

#include "account/user/UserDatabase.h"
#include "app/foundation/config/AppConfigService.h"
#include "app/foundation/config/FontEntity.h"
#include "app/foundation/db/ConfigDBService.h"
#include "app/foundation/http/CloudSettings.h"
#include "app/foundation/http/NetworkSettings.h"
#include "app/foundation/log/QTLogService.h"
#include "app/foundation/util/UserOnlyFiles.h"
#include "hub/AppService.h"
#include "library/db/BookDatabase.h"
#include "library/db/BookTaskDatabase.h"
#include "library/db/CategoryDatabase.h"
#include "shell/main/ResourceService.h"

#include <QFile>
#include <QSet>
#include <QtAlgorithms>


// The family source is only stored here; it is called when the font step runs, so constructing the
// service lists no fonts.
AppInitService::AppInitService(AppService* service, FamilySource families)
    : service(service), families(std::move(families)) {}

void AppInitService::run() {
    // The tables come first: the settings' first run relocates stored book
    // paths through the book table, and a fresh install must find it there.
    initDataBase();
    service->getAppConfigService()->init();
    CloudSettings::forgetKeyPair();
    // Read here, off the UI thread, once the settings are made: the window's
    // first request (the upgrade check, before its first frame) finds them.
    NetworkSettings::reload();
    ResourceService* resources = service->getResourceService();
    resources->setResourcePath(AppConfigService::getBasePath());
    resources->handleXhtmlTemplete();
    // The old log file is removed in this step, so anything written to it during the steps above
    // is lost.
    initLog();
    initTypeFace();
    emit initFinish();
}

// Each object is a temporary that lives just for its init call; no database object is kept by this
// service.
void AppInitService::initDataBase() {
    // The reading engine takes the same database file from AppPaths.
    ConfigDBService(AppConfigService::getDatabasePath()).init();
    UserDatabase().init();
    BookDatabase().init();
    CategoryDatabase().init();
    BookTaskDatabase().init();
}

void AppInitService::initLog() {
    const QString path = AppConfigService::getLogFilePath();
    // Each start begins with an empty log. On a first start there is no file to remove, and the
    // failed removal is ignored on purpose of the same result.
    QFile::remove(path);
    // The log holds titles and paths of the user's books: user-only.
    UserOnlyFiles::makeFile(path);
    QTLogService log(path);
    log.installLog();
}

void AppInitService::initTypeFace() {
    // The settings' list owns its entries (its reset frees them); a second start replaces them.
    std::vector<FontEntity*>& list = AppConfigService::SystemTypeFaceVector;
    // Frees the entries but leaves their pointers in the vector until the assignment below. The
    // family source is called in between, so it must not read this list, and no pointer taken from
    // the old list may be used afterwards.
    qDeleteAll(list);
    list = buildTypeFaces(families());
}

// Builds the list in two groups: families with a known Chinese name first, the rest after them,
// each group in the order of first appearance. With chinese {SimSun, Foo} and all {Arial, SimSun,
// KaiTi}, the merged order is SimSun, Foo, Arial, KaiTi and the result SimSun, KaiTi, Foo, Arial.
// The entries are allocated here and belong to the caller. Two empty lists give an empty result.
std::vector<FontEntity*> AppInitService::buildTypeFaces(const FontFamilyLists& lists) {
    QStringList working;
    QSet<QString> seen;
    // The Chinese list is walked first, so a family found in both lists keeps its place from that
    // one.
    for (const QStringList* source : {&lists.chinese, &lists.all}) {
        for (const QString& family : *source) {
            // The set makes the duplicate test cheap, while the string list keeps the order, which
            // a QSet does not.
            if (seen.contains(family)) continue;
            seen.insert(family);
            working.append(family);
        }
    }
    const QHash<QString, QString>& names = initChineseTypeFace();
    std::vector<FontEntity*> named;
    std::vector<FontEntity*> others;
    for (const QString& family : working) {
        // The match is exact and case-sensitive: "SimSun" is shown as 宋体, while "simsun" would
        // land in the second group under its own name. An entry holds the display name first and
        // the real family second.
        const auto name = names.constFind(family);
        if (name != names.constEnd())
            named.push_back(new FontEntity{*name, family});
        else
            others.push_back(new FontEntity{family, family});
    }
    // Only pointers are copied; the entries themselves pass to the returned vector, so nothing is
    // freed when the second vector goes away.
    named.insert(named.end(), others.begin(), others.end());
    return named;
}

// Maps a family name to the name shown for it. The table is built at the first call and lives
// until the program ends, so the returned reference stays valid. Display names are not unique:
// "HiraginoSansGB" and "Hiragino Sans GB" share one, and a system with both gets two entries that
// look alike. Identify a font by its family, never by the name shown.
const QHash<QString, QString>& AppInitService::initChineseTypeFace() {
    static const QHash<QString, QString> names{
        {QStringLiteral("SimSun"), QStringLiteral("宋体")},
        {QStringLiteral("SimHei"), QStringLiteral("黑体")},
        {QStringLiteral("Microsoft YaHei"), QStringLiteral("微软雅黑体")},
        {QStringLiteral("Microsoft JhengHei"), QStringLiteral("微軟正黑體")},
        {QStringLiteral("NSimSun"), QStringLiteral("新宋体")},
        {QStringLiteral("PMingLiU"), QStringLiteral("新細明體")},
        {QStringLiteral("MingLiU"), QStringLiteral("細明體")},
        {QStringLiteral("DFKai-SB"), QStringLiteral("標楷體")},
        {QStringLiteral("FangSong"), QStringLiteral("仿宋")},
        {QStringLiteral("KaiTi"), QStringLiteral("楷体")},
        {QStringLiteral("FangSong_GB2312"), QStringLiteral("仿宋_GB2312")},
        {QStringLiteral("KaiTi_GB2312"), QStringLiteral("楷体_GB2312")},
        {QStringLiteral("STHeiti"), QStringLiteral("华文黑体")},
        {QStringLiteral("STXihei"), QStringLiteral("华文细黑")},
        {QStringLiteral("STKaiti"), QStringLiteral("华文楷体")},
        {QStringLiteral("STSong"), QStringLiteral("华文宋体")},
        {QStringLiteral("STFangsong"), QStringLiteral("华文仿宋")},
        {QStringLiteral("FZShuTi"), QStringLiteral("方正姚体")},
        // Shares its display name with STZhongsong.
        {QStringLiteral("FZYaoti"), QStringLiteral("华文中宋")},
        {QStringLiteral("STZhongsong"), QStringLiteral("华文中宋")},
        {QStringLiteral("STCaiyun"), QStringLiteral("华文彩云")},
        {QStringLiteral("STHupo"), QStringLiteral("华文琥珀")},
        {QStringLiteral("STLiti"), QStringLiteral("华文隶书")},
        {QStringLiteral("STXingkai"), QStringLiteral("华文行楷")},
        {QStringLiteral("STXinwei"), QStringLiteral("华文新魏")},
        {QStringLiteral("LiSu"), QStringLiteral("隶书")},
        {QStringLiteral("YouYuan"), QStringLiteral("幼圆")},
        {QStringLiteral("HiraginoSansGB"), QStringLiteral("冬青黑体")},
        {QStringLiteral("Adobe Fangsong Std"), QStringLiteral("Adobe 仿宋")},
        // The trailing blank is part of the name shown.
        {QStringLiteral("Adobe Heiti Std"), QStringLiteral("Adobe 黑体 ")},
        {QStringLiteral("Adobe Kaiti Std"), QStringLiteral("Adobe 楷体")},
        {QStringLiteral("Adobe Song Std"), QStringLiteral("Adobe 宋体")},
        {QStringLiteral("PingFang HK"), QStringLiteral("苹方 HK")},
        {QStringLiteral("PingFang SC"), QStringLiteral("苹方 SC")},
        {QStringLiteral("PingFang TC"), QStringLiteral("苹方 TC")},
        {QStringLiteral("Hiragino Sans GB"), QStringLiteral("冬青黑体")},
        {QStringLiteral("Heiti SC"), QStringLiteral("黑体-简体")},
        {QStringLiteral("Heiti TC"), QStringLiteral("黑体-繁体")},
        {QStringLiteral("Weibei SC"), QStringLiteral("魏碑-简体")},
        {QStringLiteral("Baoli SC"), QStringLiteral("报隶-简体")},
        {QStringLiteral("Baoli TC"), QStringLiteral("报隶-繁体")},
        {QStringLiteral("LiSong Pro"), QStringLiteral("儷宋 Pro")},
        {QStringLiteral("LingWai SC"), QStringLiteral("凌慧-简体")},
        {QStringLiteral("LingWai TC"), QStringLiteral("凌慧-繁体")},
        {QStringLiteral("LiHei Pro"), QStringLiteral("儷黑 Pro")},
        {QStringLiteral("LiHei Pro Medium"), QStringLiteral("儷黑 Pro")},
        {QStringLiteral("LiSong Pro Light"), QStringLiteral("儷宋 Pro")},
        {QStringLiteral("BiauKai"), QStringLiteral("標楷體")},
        {QStringLiteral("Apple LiGothic Medium"), QStringLiteral("楷体蘋果儷中黑")},
        {QStringLiteral("Apple LiSung Light"), QStringLiteral("蘋果儷細宋")},
    };
    return names;
}
