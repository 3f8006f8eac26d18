/*
 * Checks how a mind map becomes JSON and comes back, and how that JSON is kept as the single
 * deflated entry of a zip archive. The first tests use makeJsonObject() and makeMindNode() on
 * nodes in memory; those with the fixture save and parse real archives in a temporary folder,
 * directly, through snapshots or through the save job. writeArchive() and readOnlyEntry() go past
 * the service straight to QuaZip, so that tests can make archives the service would not write and
 * see what is really on disk. A service works on the tree's root by pointer, so the tree must
 * outlive it.
 */
#include "mindmap/file/MindNodeFileService.h"
#include "mindmap/file/MindSaveThread.h"
#include "mindmap/model/LineStyle.h"
#include "mindmap/model/MindNode.h"
#include "mindmap/model/NodeStyle.h"
#include "mindmap/tree/MindNodeService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>
#include <quazip/quazipnewinfo.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <sys/resource.h>

namespace {

// Writes a zip holding one entry with the given bytes.
void writeArchive(const QString& path, const QString& entryName, const QByteArray& bytes) {
    // A failed assertion here leaves this helper only, and the calling test goes on. The entry is
    // closed before the archive, whose directory is written last.
    QuaZip zip(path);
    ASSERT_TRUE(zip.open(QuaZip::mdCreate));
    QuaZipFile entry(&zip);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly, QuaZipNewInfo(entryName)));
    entry.write(bytes);
    entry.close();
    zip.close();
}

// Gives the bytes of the sole entry, or nothing when the archive does not open or has any other
// number of entries. The optional name and method are set only once that check has passed.
QByteArray readOnlyEntry(const QString& path, QString* name = nullptr, quint16* method = nullptr) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || zip.getEntriesCount() != 1 || !zip.goToFirstFile()) return {};
    QuaZipFileInfo64 info;
    zip.getCurrentFileInfo(&info);
    if (name) *name = info.name;
    if (method) *method = info.method;
    QuaZipFile entry(&zip);
    entry.open(QIODevice::ReadOnly);
    return entry.readAll();
}

// Writes a node as the writer would and reads it back into a fresh node.
QJsonObject written(const MindNode& node) { return MindNodeFileService::makeJsonObject(&node); }

class MindFiles : public ::testing::Test {
protected:
    QString archive(const QString& name = "7_1700000000000.mindz") const { return dir.filePath(name); }

    // Each test gets a new folder that vanishes with its fixture, so a listing can expect exactly
    // the files the test made.
    QTemporaryDir dir;
};

}  // namespace

TEST(MindJsonTest, MinimalRootHasOnlyTheAlwaysWrittenKeys) {
    MindNode root(-1);
    root.id = 1;
    root.text = "Main Mind";
    root.rect = QRect(435, 275, 130, 50);
    const QJsonObject object = written(root);
    // QJsonObject returns its keys sorted, so the expected list is alphabetical. Values still at
    // their defaults, such as expand or the node style, are left out, but the line's thickness of
    // 4 is written.
    EXPECT_EQ(object.keys(), (QStringList{"h", "l", "nd", "t", "w", "x", "y"}));
    EXPECT_EQ(object.value("l").toObject(), (QJsonObject{{"tn", 4}}));
    EXPECT_EQ(object.value("w").toInt(), 130);
    EXPECT_EQ(object.value("h").toInt(), 50);
}

TEST(MindJsonTest, RoundTripTable) {
    struct Case {
        const char* name;
        std::function<void(MindNode&)> change;
        std::function<void(const QJsonObject&)> checkJson;
        std::function<void(const MindNode&)> checkRead;
    };
    // Each case changes a fresh node, checks the JSON and then the node read back. A value may be
    // lost on the way: thickness 0 is not written, and the reader then falls back to 4.
    const std::vector<Case> cases = {
        {"thickness 0", [](MindNode& n) { n.lineStyle->thickness = 0; },
         [](const QJsonObject& o) { EXPECT_FALSE(o.value("l").toObject().contains("tn")); },
         [](const MindNode& n) { EXPECT_EQ(n.lineStyle->thickness, 4); }},
        {"null rect", [](MindNode& n) { n.rect = QRect(); },
         [](const QJsonObject& o) {
             // A missing key would give -1, so 0 shows that the key is written even for a null
             // rectangle.
             EXPECT_EQ(o.value("x").toInt(-1), 0);
             EXPECT_EQ(o.value("y").toInt(-1), 0);
             EXPECT_EQ(o.value("w").toInt(-1), 0);
             EXPECT_EQ(o.value("h").toInt(-1), 0);
         },
         [](const MindNode& n) { EXPECT_TRUE(n.rect.isNull()); }},
        {"empty children", [](MindNode& n) { n.children = new QList<MindNode*>; },
         [](const QJsonObject& o) { EXPECT_EQ(o.value("c"), QJsonValue(QJsonArray())); },
         [](const MindNode& n) {
             // An empty list and no list stay apart: the first is written as an empty array and
             // read as an empty list, the second has no key and reads as null.
             ASSERT_NE(n.children, nullptr);
             EXPECT_TRUE(n.children->isEmpty());
         }},
        {"no children list", [](MindNode&) {},
         [](const QJsonObject& o) { EXPECT_FALSE(o.contains("c")); },
         [](const MindNode& n) { EXPECT_EQ(n.children, nullptr); }},
        {"underline only", [](MindNode& n) { n.nodeStyle->underline = true; },
         [](const QJsonObject& o) { EXPECT_EQ(o.value("n").toObject(), (QJsonObject{{"underline", true}})); },
         [](const MindNode& n) {
             // The JSON names underline alone, so everything else in the style has to come from
             // the reader's defaults, including the font size of 16.
             EXPECT_TRUE(n.nodeStyle->underline);
             EXPECT_FALSE(n.nodeStyle->bold);
             EXPECT_FALSE(n.nodeStyle->italic);
             EXPECT_FALSE(n.nodeStyle->strikeOut);
             EXPECT_EQ(n.nodeStyle->fontSize, 16);
         }},
        {"collapsed", [](MindNode& n) { n.expand = false; },
         [](const QJsonObject& o) { EXPECT_EQ(o.value("expand"), QJsonValue(false)); },
         [](const MindNode& n) { EXPECT_FALSE(n.expand); }},
        {"full style and fields",
         [](MindNode& n) {
             n.type = 3;
             n.number = 5;
             n.content = "c";
             n.note = "a note";
             n.orientation = MindNode::Left;
             n.state = 4;
             n.lineStyle->color = "#DD306C";
             n.lineStyle->thickness = 8;
             n.lineStyle->type = 2;
             n.lineStyle->state = 3;
             n.nodeStyle->fontSize = 22;
             n.nodeStyle->typeface = "Serif";
             n.nodeStyle->color = "#101010";
             n.nodeStyle->background = "#fefefe";
             n.nodeStyle->bold = n.nodeStyle->italic = n.nodeStyle->strikeOut = true;
         },
         [](const QJsonObject& o) {
             // The orientation is written as a number, and Left is 1.
             EXPECT_EQ(o.value("o").toInt(), 1);
             EXPECT_EQ(o.value("s").toInt(), 4);
             EXPECT_EQ(o.value("l").toObject(),
                       (QJsonObject{{"c", "#DD306C"}, {"tn", 8}, {"type", 2}, {"s", 3}}));
         },
         [](const MindNode& n) {
             EXPECT_EQ(n.type, 3);
             EXPECT_EQ(n.number, 5);
             EXPECT_EQ(n.content, "c");
             EXPECT_EQ(n.note, "a note");
             EXPECT_EQ(n.orientation, MindNode::Left);
             EXPECT_EQ(n.state, 4);
             EXPECT_EQ(n.lineStyle->color, "#DD306C");
             EXPECT_EQ(n.lineStyle->type, 2);
             EXPECT_EQ(n.lineStyle->state, 3);
             EXPECT_EQ(n.nodeStyle->fontSize, 22);
             EXPECT_EQ(n.nodeStyle->typeface, "Serif");
             EXPECT_EQ(n.nodeStyle->color, "#101010");
             EXPECT_EQ(n.nodeStyle->background, "#fefefe");
             EXPECT_TRUE(n.nodeStyle->bold && n.nodeStyle->italic && n.nodeStyle->strikeOut);
             EXPECT_FALSE(n.nodeStyle->underline);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new node for each case keeps one change from leaking into the next. The fields set
        // here are shared by all cases and compared again after reading.
        MindNode node(-1);
        node.id = 12;
        node.text = "<p>text</p>";
        node.rect = QRect(10, 20, 120, 30);
        c.change(node);
        const QJsonObject object = written(node);
        c.checkJson(object);
        MindNode back(-1);
        MindNodeFileService::makeMindNode(object, &back);
        EXPECT_EQ(back.id, 12);
        EXPECT_EQ(back.text, "<p>text</p>");
        c.checkRead(back);
        if (!node.rect.isNull()) {
            EXPECT_EQ(back.rect, node.rect);
        }
        // The list was made by the reader. It is empty in the one case that has it, so there are
        // no child nodes to free.
        delete back.children;
        back.children = nullptr;
    }
}

TEST(MindJsonTest, ReadingOddValues) {
    struct Case {
        const char* json;
        std::function<void(const MindNode&)> check;
    };
    // A value of the wrong type is not converted: expand given as 1 reads as false, though a
    // missing expand reads as true. An id of 4294967301, which is 2^32 + 5, does not fit 32 bits
    // and does not come through as it stands, while number keeps 123456789012 whole. Without x the
    // rectangle is null whatever else is given; with x alone the other three are 0.
    const std::vector<Case> cases = {
        {R"({"expand": 1})", [](const MindNode& n) { EXPECT_FALSE(n.expand); }},
        {R"({"expand": true})", [](const MindNode& n) { EXPECT_TRUE(n.expand); }},
        {R"({})",
         [](const MindNode& n) {
             EXPECT_TRUE(n.expand);
             EXPECT_EQ(n.id, 0);
             EXPECT_TRUE(n.text.isEmpty());
             EXPECT_TRUE(n.rect.isNull());
         }},
        {R"({"nd": 4294967301})", [](const MindNode& n) { EXPECT_NE(n.id, 4294967301LL); }},
        {R"({"nd": "5", "t": 3, "number": 9007199254740993.0})",
         [](const MindNode& n) {
             // An id given as a string and a text given as a number count as missing, so they read
             // as 0 and empty.
             EXPECT_EQ(n.id, 0);
             EXPECT_TRUE(n.text.isEmpty());
         }},
        {R"({"number": 123456789012})", [](const MindNode& n) { EXPECT_EQ(n.number, 123456789012LL); }},
        {R"({"y": 5, "w": 10, "h": 10})", [](const MindNode& n) { EXPECT_TRUE(n.rect.isNull()); }},
        {R"({"x": 3})", [](const MindNode& n) { EXPECT_EQ(n.rect, QRect(3, 0, 0, 0)); }},
        {R"({"n": {"bold": 1, "italic": "true"}})",
         [](const MindNode& n) { EXPECT_FALSE(n.nodeStyle->bold || n.nodeStyle->italic); }},
        {R"({"nd": 3, "c": [5, {"nd": 4}]})",
         [](const MindNode& n) {
             // The 5 in the array is no object but still makes a child, one with id 0, so
             // positions are kept. Both children take their parentId from the nd of the node that
             // holds them.
             ASSERT_EQ(n.children->size(), 2);
             EXPECT_EQ(n.children->at(0)->id, 0);
             EXPECT_EQ(n.children->at(0)->parentId, 3);
             EXPECT_EQ(n.children->at(1)->id, 4);
             EXPECT_EQ(n.children->at(1)->parentId, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        MindNode node(-1);
        MindNodeFileService::makeMindNode(QJsonDocument::fromJson(c.json).object(), &node);
        c.check(node);
        // Deletes the child nodes that the reader allocated for the array.
        if (node.children) qDeleteAll(*node.children);
    }
}

TEST_F(MindFiles, ArchiveHoldsOneDeflatedEntryNamedAfterTheArchive) {
    MindNodeService tree(nullptr);
    MindNode* root = tree.getMindNodeRoot();
    root->text = "Main Mind";
    root->rect = QRect(0, 0, 130, 50);
    MindNodeFileService service(archive(), root);
    // The entry's name is the archive's name with .mindz turned into .mind, and parse() later
    // looks for exactly that name.
    EXPECT_EQ(service.makeMindFileName(), "7_1700000000000.mind");
    ASSERT_TRUE(service.saveToFile());

    QString name;
    quint16 method = 0;
    const QByteArray json = readOnlyEntry(archive(), &name, &method);
    EXPECT_EQ(name, "7_1700000000000.mind");
    // Tells a compressed entry from one that is merely stored.
    EXPECT_EQ(method, Z_DEFLATED);
    // The 1 is the id the tree gave its root; the test did not set it.
    EXPECT_TRUE(json.contains("\n    \"nd\": 1"));  // indented four spaces
    EXPECT_EQ(QJsonDocument::fromJson(json).object().value("t").toString(), "Main Mind");
    // Nothing but the archive is left, here or in the working folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"7_1700000000000.mindz"});
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("7_1700000000000.mind")));
}

TEST_F(MindFiles, SavedTreeReadsBackWhole) {
    MindNodeService tree(nullptr);
    MindNode* root = tree.getMindNodeRoot();
    root->orientation = MindNode::Root;
    root->state = 4;
    root->children = new QList<MindNode*>;
    auto* child = new MindNode(1);
    child->id = 3;
    child->text = "<html><body>child</body></html>";
    child->rect = QRect(685, 245, 120, 30);
    root->children->append(child);
    ASSERT_TRUE(MindNodeFileService(archive(), root).saveToFile());

    MindNodeService opened(nullptr);
    // A second tree is used, so whatever is found in it must have come from the file.
    EXPECT_TRUE(MindNodeFileService(archive(), opened.getMindNodeRoot()).parse(nullptr));
    MindNode* readRoot = opened.getMindNodeRoot();
    EXPECT_EQ(readRoot->orientation, MindNode::Root);
    ASSERT_NE(readRoot->children, nullptr);
    ASSERT_EQ(readRoot->children->size(), 1);
    EXPECT_EQ(readRoot->children->at(0)->text, child->text);
    EXPECT_EQ(readRoot->children->at(0)->rect, child->rect);
    // The parent's id comes from the root's nd, which is 1 here as well.
    EXPECT_EQ(readRoot->children->at(0)->parentId, 1);
    // Neither the save nor the read may leave a working file beside the archive.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(MindFiles, UnreadableArchivesFailWithoutTouchingTheRoot) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    // All cases use map.mindz, so the entry has to be called map.mind. Apart from the case about
    // the name, the archives that do hold an entry use that name, so each is refused for its own
    // fault.
    const std::vector<Case> cases = {
        {"missing", [](const QString&) {}},
        {"not a zip",
         [](const QString& p) {
             QFile f(p);
             f.open(QIODevice::WriteOnly);
             // Begins with the signature of a real zip entry, so a look at the first four bytes
             // would not be enough.
             f.write("PK\x03\x04 this is not really a zip");
         }},
        {"other entry name", [](const QString& p) { writeArchive(p, "other.mind", "{}"); }},
        {"entry not JSON", [](const QString& p) { writeArchive(p, "map.mind", "{\"nd\": 1,"); }},
        // Which value counts is the reader's guess, and Qt leaks the first one.
        {"a key named twice",
         [](const QString& p) {
             writeArchive(p, "map.mind", R"({"nd": 1, "c": [{"nd": 2, "n": {"bold": true}, "n": {}}]})");
         }},
        {"truncated archive",
         [](const QString& p) {
             // Leading blanks are valid JSON, so the entry was good before the cut. Half the file
             // is then removed, and with it the zip directory, which stands at the end.
             writeArchive(p, "map.mind", QByteArray(4000, ' ') + "{}");
             QFile f(p);
             f.resize(f.size() / 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = archive("map.mindz");
        // The cases share one path, so the archive of the case before has to go first.
        QFile::remove(path);
        c.make(path);
        MindNodeService tree(nullptr);
        // Marks the root, so that a parse which fails after it has begun to fill the node would be
        // noticed.
        tree.getMindNodeRoot()->text = "untouched";
        EXPECT_FALSE(MindNodeFileService(path, tree.getMindNodeRoot()).parse(nullptr));
        EXPECT_EQ(tree.getMindNodeRoot()->text, "untouched");
    }
}

TEST_F(MindFiles, TopLevelThatIsNotAnObjectReadsAsAnEmptyRoot) {
    // This is valid JSON, so parse() succeeds, unlike with broken text. The array counts as an
    // object without keys, and the root's id becomes 0 in place of the 1 a new tree has.
    writeArchive(archive("map.mindz"), "map.mind", "[1, 2]");
    MindNodeService tree(nullptr);
    EXPECT_TRUE(MindNodeFileService(archive("map.mindz"), tree.getMindNodeRoot()).parse(nullptr));
    EXPECT_EQ(tree.getMindNodeRoot()->id, 0);
}

TEST_F(MindFiles, RenamedArchiveNoLongerOpens) {
    MindNodeService tree(nullptr);
    ASSERT_TRUE(MindNodeFileService(archive("a.mindz"), tree.getMindNodeRoot()).saveToFile());
    // The entry inside is still a.mind, while an archive called b.mindz is searched for b.mind.
    ASSERT_TRUE(QFile::rename(archive("a.mindz"), archive("b.mindz")));
    MindNodeService opened(nullptr);
    EXPECT_FALSE(MindNodeFileService(archive("b.mindz"), opened.getMindNodeRoot()).parse(nullptr));
}

TEST_F(MindFiles, OversizedEntryIsRefused) {
    // Compresses to little, but would inflate past the limit.
    QByteArray huge(MindNodeFileService::MaxEntrySize, ' ');
    // The entry is now two bytes over the limit. An object followed by blanks is valid JSON, so
    // the size is the only reason to refuse it.
    huge.prepend("{}");
    writeArchive(archive("map.mindz"), "map.mind", huge);
    huge.clear();
    MindNodeService tree(nullptr);
    EXPECT_FALSE(MindNodeFileService(archive("map.mindz"), tree.getMindNodeRoot()).parse(nullptr));
}

TEST_F(MindFiles, FailedWriteKeepsTheOldArchiveAndSaysSo) {
    MindNodeService tree(nullptr);
    MindNode* root = tree.getMindNodeRoot();
    root->text = "old map";
    MindNodeFileService service(archive(), root);
    ASSERT_TRUE(service.saveToFile());
    const QByteArray before = readOnlyEntry(archive());

    // Text that does not compress, so the new archive is far larger than the file-size limit.
    QByteArray noise;
    // A fixed seed gives the same text on each run. The letter is taken from the higher bits,
    // because the low bits of such a generator repeat after a few steps. With 26 letters a
    // character carries about 4.7 bits, so 200000 of them need some 117 KB even when well packed,
    // far above the 64 KB limit set below.
    quint32 seed = 12345;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise.append(char('a' + (seed >> 16) % 26));
    }
    root->text = QString::fromLatin1(noise);

    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // By default this signal ends the process when a write passes the file-size limit. When it is
    // ignored the write returns an error instead, which is what the save has to handle.
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered, so the process can raise it again without special rights.
    small.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    QString error;
    const bool saved = service.saveToFile(&error);
    // Both are put back before the first expectation, since the limit holds for every file the
    // process writes, test output included.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(saved);
    EXPECT_FALSE(error.isEmpty());
    // The comparison needs a readable archive with one entry, so a save that had cut the old file
    // short would fail here.
    EXPECT_EQ(readOnlyEntry(archive()), before);
    // What was written of the new archive has to be removed as well.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    // A folder that does not exist fails too, and is reported.
    MindNodeFileService nowhere(dir.filePath("missing/map.mindz"), root);
    EXPECT_FALSE(nowhere.saveToFile(&error));
}

TEST_F(MindFiles, SaveJobWritesTheMapAsItWasWhenTheJobWasMade) {
    MindNodeService tree(nullptr);
    MindNode* root = tree.getMindNodeRoot();
    root->text = "at save";
    MindNodeFileService service(archive(), root);
    // The job takes its copy of the map in the constructor, so the edit below, made before the job
    // starts, must not reach the file.
    auto* job = new MindSaveThread(nullptr, &service);
    // These slots have no receiver object and run in the pool's thread, hence the atomic counters.
    std::atomic<int> finished{0}, failed{0};
    QObject::connect(job, &MindSaveThread::finish, [&] { ++finished; });
    QObject::connect(job, &MindSaveThread::fail, [&] { ++failed; });
    root->text = "edited later";
    // The test deletes the job itself further down, so the pool must not do so as well.
    job->setAutoDelete(false);
    QThreadPool::globalInstance()->start(job);
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(60000));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failed, 0);
    delete job;
    EXPECT_EQ(QJsonDocument::fromJson(readOnlyEntry(archive())).object().value("t").toString(), "at save");

    // An older snapshot written after a newer one does not go back in time.
    auto older = service.makeSnapshot();
    // The order in which snapshots are made decides which one is newer, not the order in which
    // they are written.
    root->text = "newest";
    auto newer = service.makeSnapshot();
    ASSERT_TRUE(service.writeSnapshot(newer, nullptr));
    // Writing an outdated snapshot is reported as success, although the archive keeps the newer
    // text.
    ASSERT_TRUE(service.writeSnapshot(older, nullptr));
    EXPECT_EQ(QJsonDocument::fromJson(readOnlyEntry(archive())).object().value("t").toString(), "newest");
}

TEST_F(MindFiles, SaveJobReportsAFailure) {
    MindNodeService tree(nullptr);
    MindNodeFileService service(dir.filePath("missing/map.mindz"), tree.getMindNodeRoot());
    MindSaveThread job(nullptr, &service);
    int finished = 0;
    QString message;
    QObject::connect(&job, &MindSaveThread::finish, [&] { ++finished; });
    QObject::connect(&job, &MindSaveThread::fail, [&](const QString& m) { message = m; });
    // Called directly, so the job runs in the test's own thread; its signals arrive before run()
    // returns, and plain variables are enough.
    job.run();
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(message.isEmpty());
}
