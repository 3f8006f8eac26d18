/*
 * Turns a zipped JSON map into a MindNode tree and back. Reading checks the entry in full before
 * makeMindNode fills the root recursively. Saving has two halves: makeSnapshot copies the live
 * nodes on the editing thread, and writeSnapshot works from that copy and the path alone, so it
 * can run elsewhere. Values equal to a default are mostly left out of the file, so the defaults of
 * the model classes are part of the format. One mutex orders the writers, another counts the jobs
 * the destructor waits for.
 */
#include "mindmap/file/MindNodeFileService.h"

#include "mindmap/model/LineStyle.h"
#include "mindmap/model/MindNode.h"
#include "mindmap/model/NodeStyle.h"

#include "app/foundation/http/JsonKeyCheck.h"

#include <QBuffer>
#include <QDateTime>
#include <QDebug>
#include <QFileDevice>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QSaveFile>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Numbers of the file: anything that is not an integral JSON number within range reads as 0.
template <typename T>
T readNumber(const QJsonValue& value) {
    if (!value.isDouble()) return 0;
    const double d = value.toDouble();
    // The upper bound is the negated minimum because that is an exact power of two as a double,
    // which the maximum of a 64-bit type is not. For int, 2147483647 passes, while 2147483648 and
    // 1.5 read as 0.
    if (d != std::trunc(d) || d < double(std::numeric_limits<T>::min()) ||
        d >= -double(std::numeric_limits<T>::min())) {
        return 0;
    }
    return T(d);
}

bool readFlag(const QJsonValue& value) { return value.isBool() && value.toBool(); }

// A file's coordinates and sizes stay where the placement and drawing
// arithmetic (edges, centres, spacing) cannot overflow.
constexpr int MaxCoordinate = 1 << 24;
constexpr int MaxSize = 1 << 20;

// Values beyond the limit are pulled to it, so 20000000 gives 16777216; one that does not fit an
// int at all, such as 3000000000, is already 0 before the clamp.
int readCoordinate(const QJsonValue& value) {
    return std::clamp(readNumber<int>(value), -MaxCoordinate, MaxCoordinate);
}
// A negative size becomes 0, and 2000000 becomes 1048576.
int readSize(const QJsonValue& value) { return std::clamp(readNumber<int>(value), 0, MaxSize); }

// Members are looked up by their Latin-1 names: no text is made for a key.
bool has(const QJsonObject& object, const char* key) { return object.contains(QLatin1String(key)); }
QJsonValue at(const QJsonObject& object, const char* key) { return object.value(QLatin1String(key)); }

// Only keys that are present overwrite a field; the others keep what the caller's new style holds.
// A present key of the wrong JSON type gives 0 or an empty text, not the default.
void readLineStyle(const QJsonObject& object, LineStyle* style) {
    if (has(object, "c")) style->color = at(object, "c").toString();
    if (has(object, "tn")) style->thickness = readSize(at(object, "tn"));
    if (has(object, "type")) style->type = readNumber<int>(at(object, "type"));
    if (has(object, "s")) style->state = readNumber<int>(at(object, "s"));
}

void readNodeStyle(const QJsonObject& object, NodeStyle* style) {
    if (has(object, "fontSize")) style->fontSize = readNumber<int>(at(object, "fontSize"));
    if (has(object, "c")) style->color = at(object, "c").toString();
    if (has(object, "background")) style->background = at(object, "background").toString();
    if (has(object, "typeface")) style->typeface = at(object, "typeface").toString();
    if (has(object, "bold")) style->bold = readFlag(at(object, "bold"));
    if (has(object, "italic")) style->italic = readFlag(at(object, "italic"));
    if (has(object, "underline")) style->underline = readFlag(at(object, "underline"));
    if (has(object, "strikeOut")) style->strikeOut = readFlag(at(object, "strikeOut"));
}

// The 1 for type and state must match the initial values in LineStyle: a left-out key comes back
// as whatever a new LineStyle holds.
QJsonObject lineStyleObject(const LineStyle* style) {
    QJsonObject object;
    if (!style->color.isEmpty()) object.insert("c", style->color);
    if (style->thickness > 0) object.insert("tn", style->thickness);
    if (style->type != 1) object.insert("type", style->type);
    if (style->state != 1) object.insert("s", style->state);
    return object;
}

// Flags are written only when true, as a new NodeStyle starts with them false.
QJsonObject nodeStyleObject(const NodeStyle* style) {
    QJsonObject object;
    if (style->fontSize != NodeStyle::DefaultFontSize) object.insert("fontSize", style->fontSize);
    if (!style->color.isEmpty()) object.insert("c", style->color);
    if (!style->background.isEmpty()) object.insert("background", style->background);
    if (!style->typeface.isEmpty()) object.insert("typeface", style->typeface);
    if (style->bold) object.insert("bold", true);
    if (style->italic) object.insert("italic", true);
    if (style->underline) object.insert("underline", true);
    if (style->strikeOut) object.insert("strikeOut", true);
    return object;
}

}  // namespace

// Counted in inflated bytes, 67108864 of them, whatever the compressed size is.
const qint64 MindNodeFileService::MaxEntrySize = 64 * 1024 * 1024;

// The root is borrowed: it is filled and read here but never deleted.
MindNodeFileService::MindNodeFileService(const QString& archivePath, MindNode* root)
    : root(root), path(archivePath) {}

MindNodeFileService::~MindNodeFileService() {
    QMutexLocker lock(&jobsMutex);
    // The closing window holds up its thread until then: the log says why.
    if (jobs > 0) qInfo().noquote() << "a closed mind map waits for its saves:" << path;
    while (jobs > 0) jobsDone.wait(&jobsMutex);
}

void MindNodeFileService::holdForJob() {
    QMutexLocker lock(&jobsMutex);
    ++jobs;
}

// Pairs with one holdForJob. Waking under the lock keeps the destructor from going on, and
// destroying the condition, before this call lets go of the mutex.
void MindNodeFileService::releaseJob() {
    QMutexLocker lock(&jobsMutex);
    if (--jobs == 0) jobsDone.wakeAll();
}

// For "maps/plan.v2.mindz" this gives "plan.v2.mind". Reading and writing both use it, so an entry
// under another name is not found by parse.
QString MindNodeFileService::makeMindFileName() const {
    return QFileInfo(path).completeBaseName() + ".mind";
}

// Every check comes before makeMindNode, so a false result leaves the root as it was. The nodes
// made are linked to their parents only; registering them with the tree is a separate step.
bool MindNodeFileService::parse(QString*) {
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip)) return false;
    if (!zip.setCurrentFile(makeMindFileName(), QuaZip::csSensitive)) return false;
    QuaZipFile entry(&zip);
    if (!entry.open(QIODevice::ReadOnly)) return false;
    // The one byte above the limit tells an entry of exactly the allowed size from a larger one.
    const QByteArray bytes = entry.read(MaxEntrySize + 1);
    const bool complete = bytes.size() <= MaxEntrySize && entry.atEnd();
    entry.close();
    // Closing checks the entry's CRC: a damaged entry is not read as a map.
    if (!complete || entry.getZipError() != UNZ_OK) return false;

    // A key named twice is ambiguous, and Qt leaks the first value of it.
    if (JsonKeyCheck::hasRepeatedKey(bytes)) return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || document.isNull()) return false;
    makeMindNode(document.object(), root);
    return true;
}

// Fills the node and makes its whole subtree by recursion. The id is read first because the
// children are made with it as their parentId. Without "nd" the id is 0; most other missing keys
// leave the field unchanged. Qt's parser refuses documents nested too deeply, which bounds the
// recursion for a parsed file.
void MindNodeFileService::makeMindNode(const QJsonObject& object, MindNode* node) {
    node->id = readNumber<int>(at(object, "nd"));
    node->text = at(object, "t").toString();
    if (has(object, "type")) node->type = readNumber<int>(at(object, "type"));
    if (has(object, "number")) node->number = readNumber<qint64>(at(object, "number"));
    if (has(object, "content")) node->content = at(object, "content").toString();
    if (has(object, "note")) node->note = at(object, "note").toString();
    // The "x" key stands for the whole rectangle: without it rect stays as it is, with it a
    // missing "y", "w" or "h" counts as 0.
    if (has(object, "x")) {
        node->rect = QRect(readCoordinate(at(object, "x")), readCoordinate(at(object, "y")),
                           readSize(at(object, "w")), readSize(at(object, "h")));
    }
    if (has(object, "o")) node->orientation = readNumber<int>(at(object, "o"));
    if (has(object, "s")) node->state = readNumber<int>(at(object, "s"));
    if (has(object, "expand")) node->expand = readFlag(at(object, "expand"));
    if (at(object, "l").isObject()) {
        // A fresh record, so that keys missing from the file mean the defaults and not values left
        // from before.
        delete node->lineStyle;
        node->lineStyle = new LineStyle;
        readLineStyle(at(object, "l").toObject(), node->lineStyle);
    }
    if (at(object, "n").isObject()) {
        delete node->nodeStyle;
        node->nodeStyle = new NodeStyle;
        readNodeStyle(at(object, "n").toObject(), node->nodeStyle);
    }
    if (at(object, "c").isArray()) {
        // Deletes the list object only; nodes it pointed to belong to the tree.
        delete node->children;
        node->children = new QList<MindNode*>;
        const QJsonArray array = at(object, "c").toArray();
        for (const QJsonValue& element : array) {
            auto* child = new MindNode(node->id);
            // An element that is not an object is read as an empty one and still gives a node,
            // with id 0 and no text.
            makeMindNode(element.toObject(), child);
            node->children->append(child);
        }
    }
}

// Holds values only, no pointers into the live tree, so another thread can read it while nodes
// change or go. QString copies share their text with an atomic count and detach on edit.
struct MindNodeFileService::NodeValues {
    qint64 id;
    QString text;
    int type;
    qint64 number;
    QString content;
    QString note;
    QRect rect;
    int orientation;
    int state;
    bool expand;
    QJsonObject line;
    // Empty when the style is all default.
    QJsonObject style;
    bool hasChildren;
    std::vector<NodeValues> children;

    // Reads live nodes and recurses through their children, so it must run where the map is
    // edited. Both style pointers must be set.
    explicit NodeValues(const MindNode* node)
        : id(node->id),
          text(node->text),
          type(node->type),
          number(node->number),
          content(node->content),
          note(node->note),
          rect(node->rect),
          orientation(node->orientation),
          state(node->state),
          expand(node->expand),
          line(lineStyleObject(node->lineStyle)),
          style(node->nodeStyle->allDefault() ? QJsonObject() : nodeStyleObject(node->nodeStyle)),
          hasChildren(node->children != nullptr) {
        if (!node->children) return;
        children.reserve(node->children->size());
        for (const MindNode* child : *node->children) children.emplace_back(child);
    }

    // Each left-out key relies on a MindNode default: type 1, orientation Right, state 2,
    // expanded. A negative number counts as unset.
    QJsonObject json() const {
        QJsonObject object;
        object.insert("nd", id);
        object.insert("t", text);
        if (type != 1) object.insert("type", type);
        if (number >= 0) object.insert("number", number);
        if (!content.isEmpty()) object.insert("content", content);
        if (!note.isEmpty()) object.insert("note", note);
        object.insert("x", rect.left());
        object.insert("y", rect.top());
        object.insert("w", rect.width());
        object.insert("h", rect.height());
        if (orientation != MindNode::Right) object.insert("o", orientation);
        if (state != 2) object.insert("s", state);
        if (!expand) object.insert("expand", false);
        object.insert("l", line);
        if (!style.isEmpty()) object.insert("n", style);
        // An empty list is written as an empty array, so a node with an empty list and one with
        // none stay distinct across a save.
        if (hasChildren) {
            QJsonArray array;
            for (const NodeValues& child : children) array.append(child.json());
            object.insert("c", array);
        }
        return object;
    }
};

QJsonObject MindNodeFileService::makeJsonObject(const MindNode* node) { return NodeValues(node).json(); }

MindNodeFileService::Snapshot MindNodeFileService::makeSnapshot() {
    // The first snapshot gets generation 1, above the initial 0 of written, so it is not skipped.
    return {std::make_shared<const NodeValues>(root), ++snapshots};
}

bool MindNodeFileService::writeSnapshot(const Snapshot& snapshot, QString* error) {
    QMutexLocker lock(&writeMutex);
    // If snapshot 4 was written before snapshot 3 got its turn, 3 returns true here without
    // writing, because the disk already holds the later map. The lock covers this test and the
    // update at the end, so two writers cannot interleave.
    if (snapshot.generation < written) return true;
    const QByteArray text = QJsonDocument(snapshot.map->json()).toJson(QJsonDocument::Indented);

    // The archive is built in memory first: nothing on disk changes until it is complete.
    QBuffer buffer;
    QuaZip zip(&buffer);
    bool built = zip.open(QuaZip::mdCreate);
    if (built) {
        QuaZipFile entry(&zip);
        QuaZipNewInfo info(makeMindFileName());
        info.dateTime = QDateTime::currentDateTime();
        info.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                            QFileDevice::ReadGroup | QFileDevice::ReadOther);
        built = entry.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_DEFAULT_COMPRESSION) &&
                entry.write(text) == text.size();
        entry.close();
        // Closing flushes the compressed data and the entry's checksum, and closing the zip writes
        // its directory, so some errors show only after each close.
        built = built && entry.getZipError() == ZIP_OK;
        zip.close();
        built = built && zip.getZipError() == ZIP_OK;
    }
    if (!built) {
        if (error) *error = QStringLiteral("cannot build the archive");
        return false;
    }

    // QSaveFile writes to a temporary file and renames it in commit; without a commit the
    // temporary is dropped.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(buffer.data()) != buffer.data().size() ||
        !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    // Set only after the commit, so a failed save does not cause other snapshots to be skipped.
    written = snapshot.generation;
    return true;
}

// Takes the same lock as the save jobs, so it may block until a running one has finished.
bool MindNodeFileService::saveToFile(QString* error) {
    return writeSnapshot(makeSnapshot(), error);
}
