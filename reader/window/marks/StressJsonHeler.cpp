/*
 * Turns the note server's mark objects into Stress records and back, and sifts received marks
 * before the store merges them. Fetch and push answers take the same path through merge and differ
 * in the merge rule and in whether the table alone is written. Outgoing text is joined by hand,
 * with the mark's strings going through JsonText::quote.
 */
#include "reader/window/marks/StressJsonHeler.h"

#include "app/foundation/http/JsonText.h"
#include "reader/engine/api/Stress.h"
#include "reader/engine/api/StressType.h"

#include <QDebug>
#include <QJsonArray>
#include <QVariant>

#include <algorithm>

namespace {

// Reading rules of a mark object: null keeps the record's default; a member
// that is missing reads as 0 or "". The 64-bit members may come as decimal
// text; the small numbers must be numbers and the texts strings.
template <typename T>
void readMember(const QJsonObject& object, const char* name, T* field, T (*convert)(const QJsonValue&))
{
    // A missing member yields an undefined value, which is not null, so it is converted and
    // overwrites the default.
    const QJsonValue value = object.value(QLatin1String(name));
    if (!value.isNull()) *field = convert(value);
}

qint64 wide(const QJsonValue& value)
{
    // Going through a variant lets the number 25 and the text "25" both read as 25; text that is
    // no number gives 0.
    return value.isUndefined() ? 0 : value.toVariant().toLongLong();
}

int small(const QJsonValue& value)
{
    // toInt gives 0 for a number that is not whole or does not fit an int, so 1.5 reads as 0, as
    // does the text "1".
    return value.isDouble() ? value.toInt() : 0;
}

std::string text(const QJsonValue& value)
{
    return value.isString() ? value.toString().toStdString() : std::string();
}

QString quoted(const std::string& value)
{
    return JsonText::quote(QString::fromStdString(value));
}

}  // namespace

StressJsonHeler::StressJsonHeler(QString bookId, SDKParaInfo parameters)
    : bookId(std::move(bookId)), parameters(std::move(parameters))
{
}

std::unique_ptr<Stress> StressJsonHeler::makeStress(const QJsonObject& object)
{
    auto stress = std::make_unique<Stress>();
    // The positions pass through locals because the record takes them by setters. A null position
    // therefore ends as 0.
    qint64 start = 0;
    qint64 end = 0;
    readMember(object, "id", &stress->stressId, wide);
    readMember(object, "type", &stress->stressType, small);
    readMember(object, "dataType", &stress->dataType, small);
    readMember(object, "userID", &stress->userId, text);
    readMember(object, "bookID", &stress->bookId, text);
    readMember(object, "extension", &stress->commentcontent, text);
    readMember(object, "content", &stress->content, text);
    readMember(object, "color", &stress->color, text);
    readMember(object, "background", &stress->background, text);
    readMember(object, "startNumber", &start, wide);
    readMember(object, "endNumber", &end, wide);
    readMember(object, "deleted", &stress->deleted, small);
    readMember(object, "updateTime", &stress->times, wide);
    stress->setTextStart(start);
    stress->setTextEnd(end);
    return stress;
}

QString StressJsonHeler::makeStressJson(const Stress& stress)
{
    // No quotation marks are written around the strings here, so quoted must supply them along
    // with the escaping. The mark needs its end set, since textEnd is followed. User, book and
    // update time are not part of the text.
    return QStringLiteral("{\"id\" : ") + QString::number(stress.stressId) +
           QStringLiteral(",\"content\" : ") + quoted(stress.content) +
           QStringLiteral(",\"extension\" : ") + quoted(stress.commentcontent) +
           QStringLiteral(",\"startNumber\" : ") + QString::number(stress.getNumber()) +
           QStringLiteral(",\"endNumber\" : ") + QString::number(stress.textEnd->getCurrentNumber()) +
           QStringLiteral(",\"type\" : ") + QString::number(stress.stressType) +
           QStringLiteral(",\"dataType\" : ") + QString::number(stress.dataType) +
           QStringLiteral(",\"color\" : ") + quoted(stress.color) +
           QStringLiteral(", \"background\" : ") + quoted(stress.background) +
           QStringLiteral(", \"ext1\" : \"11\",\"ext2\" : \"22\",\"ext3\" : \"33\",\"deleted\" : ") +
           QString::number(stress.deleted) + QStringLiteral("}");
}

QString StressJsonHeler::makeStressBatchJson(const std::vector<std::unique_ptr<Stress>>& marks)
{
    QStringList objects;
    for (const std::unique_ptr<Stress>& mark : marks) {
        objects.append(makeStressJson(*mark));
    }
    // Two marks give [{...},{...}], and an empty list gives [].
    return QStringLiteral("[") + objects.join(QLatin1Char(',')) + QStringLiteral("]");
}

qint64 StressJsonHeler::handleLoadResult(const QJsonValue& data, StressService* store) const
{
    return merge(data, store, StressService::MergeRule::Fetch, false);
}

qint64 StressJsonHeler::handleUploadResult(const QJsonValue& data, StressService* store, bool closing) const
{
    return merge(data, store, StressService::MergeRule::PushReply, closing);
}

qint64 StressJsonHeler::merge(const QJsonValue& data, StressService* store, StressService::MergeRule rule,
                              bool tableOnly) const
{
    // -1 stands for nothing merged, and the window redraws after a fetch only when it gets another
    // value.
    if (!data.isArray() || store == nullptr) {
        return -1;
    }
    const std::string user = parameters.getUserId().toStdString();
    const std::string book = bookId.toStdString();
    std::vector<std::unique_ptr<Stress>> received;
    // Counted rather than logged one by one, so an answer causes at most one warning, which names
    // no ids.
    int foreign = 0;
    qint64 newest = 0;
    for (const QJsonValue& element : data.toArray()) {
        std::unique_ptr<Stress> stress = makeStress(element.toObject());
        if (stress->stressType == StressNone) {
            continue;
        }
        // An empty id passes as belonging here: for user "u1", a mark naming "u2" is dropped,
        // while one without a user is kept and becomes "u1" below.
        if ((!stress->userId.empty() && stress->userId != user) || (!stress->bookId.empty() && stress->bookId != book)) {
            ++foreign;
            continue;
        }
        stress->userId = user;
        stress->bookId = book;
        // Taken after the checks, so a dropped mark cannot move the sync time. Times 100, 300 and
        // 200 give 300; kept marks without a time give 0, not -1.
        newest = std::max(newest, stress->times);
        received.push_back(std::move(stress));
    }
    if (foreign > 0) {
        qWarning() << "note server answered" << foreign << "marks of another user or book; they are ignored";
    }
    if (received.empty()) {
        return -1;
    }
    // The records are moved into the store and must not be read afterwards, which is why newest
    // was gathered in the loop.
    store->mergeServerStresses(std::move(received), rule, tableOnly);
    return newest;
}
