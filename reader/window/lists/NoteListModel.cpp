/*
 * Keeps the note list's rows in a vector and tells the view of each change through Qt's begin/end
 * calls or dataChanged. Marks are known by number, and both setRows() and insertOnTop() keep a
 * number from appearing twice, so find() has at most one answer. rowOf() turns a mark into a row,
 * setRows() works out the difference to a wanted list, and the other edits touch a single row.
 */
#include "reader/window/lists/NoteListModel.h"

#include "reader/engine/api/Stress.h"

#include <QHash>

#include <algorithm>

namespace {

// The number is left out, since setRows() compares only rows whose numbers already match.
bool sameTexts(const NoteListModel::Row& a, const NoteListModel::Row& b)
{
    return a.quote == b.quote && a.note == b.note && a.invitation == b.invitation;
}

}  // namespace

NoteListModel::Row NoteListModel::rowOf(const Stress& mark)
{
    Row row;
    row.number = mark.getNumber();
    row.quote = QString::fromStdString(mark.content);
    row.note = QString::fromStdString(mark.commentcontent);
    // Decided before the invitation text goes in; afterwards the note is no longer empty.
    row.invitation = row.note.isEmpty();
    if (row.invitation) {
        row.note = QString::fromUtf8(AddNoteText);
    }
    return row;
}

NoteListModel::NoteListModel(QObject* parent) : QAbstractListModel(parent) {}

int NoteListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
}

QVariant NoteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount()) {
        return QVariant();
    }
    const Row& row = rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case NumberRole:
        return row.number;
    case Qt::DisplayRole:
    case QuoteRole:
        return row.quote;
    case NoteRole:
        return row.note;
    case InvitationRole:
        return row.invitation;
    default:
        return QVariant();
    }
}

// Removes, then checks the order, then merges. With rows 5, 9, 12 and wanted 5, 7, 12, 20, row 9
// goes first; 5 and 12 are still in order, so 7 is inserted at 1 and 20 at 3, and the view hears
// of one removal and two insertions.
void NoteListModel::setRows(std::vector<Row> wanted)
{
    // Each mark once, at its first place.
    QHash<qint64, int> place;
    std::vector<Row> unique;
    unique.reserve(wanted.size());
    for (Row& row : wanted) {
        if (!place.contains(row.number)) {
            place.insert(row.number, static_cast<int>(unique.size()));
            unique.push_back(std::move(row));
        }
    }

    // Rows of marks that went, a run at a time from the bottom.
    for (int last = rowCount() - 1; last >= 0;) {
        // Going upwards from the bottom, a removal shifts only rows already looked at, so the
        // indexes still to come stay right.
        if (place.contains(rows[static_cast<std::size_t>(last)].number)) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !place.contains(rows[static_cast<std::size_t>(first - 1)].number)) {
            --first;
        }
        beginRemoveRows(QModelIndex(), first, last);
        rows.erase(rows.begin() + first, rows.begin() + last + 1);
        endRemoveRows();
        last = first - 1;
    }

    // Every row left has an entry in place, so value() never falls back to its default here.
    const bool inOrder = std::is_sorted(rows.begin(), rows.end(), [&place](const Row& a, const Row& b) {
        return place.value(a.number) < place.value(b.number);
    });
    if (!inOrder) {
        beginResetModel();
        rows = std::move(unique);
        endResetModel();
        return;
    }

    // The kept rows now come in the wanted order: every other wanted row is new.
    std::size_t at = 0;
    for (std::size_t i = 0; i < unique.size();) {
        if (at < rows.size() && rows[at].number == unique[i].number) {
            if (!sameTexts(rows[at], unique[i])) {
                rows[at] = std::move(unique[i]);
                // Without a list of roles this means that any role may have changed, the
                // invitation flag included.
                emit dataChanged(index(static_cast<int>(at)), index(static_cast<int>(at)));
            }
            ++at;
            ++i;
            continue;
        }
        std::size_t end = i;
        // Gathers new rows up to the next kept one, or to the end when none is left. The row at i
        // is known to differ, so the run is never empty and the loop moves on.
        while (end < unique.size() && (at >= rows.size() || unique[end].number != rows[at].number)) {
            ++end;
        }
        const int first = static_cast<int>(at);
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(end - i) - 1);
        rows.insert(rows.begin() + first, std::make_move_iterator(unique.begin() + i),
                    std::make_move_iterator(unique.begin() + end));
        endInsertRows();
        at += end - i;
        i = end;
    }
}

void NoteListModel::insertOnTop(Row row)
{
    // The old row goes before the insertion is announced, as its removal is a model change of its
    // own and the two may not nest.
    remove(row.number);
    beginInsertRows(QModelIndex(), 0, 0);
    rows.insert(rows.begin(), std::move(row));
    endInsertRows();
}

bool NoteListModel::remove(qint64 number)
{
    const int at = find(number);
    if (at < 0) {
        return false;
    }
    beginRemoveRows(QModelIndex(), at, at);
    rows.erase(rows.begin() + at);
    endRemoveRows();
    return true;
}

void NoteListModel::setNote(int row, const QString& note)
{
    if (row < 0 || row >= rowCount()) {
        return;
    }
    rows[static_cast<std::size_t>(row)].note = note;
    // Only the note's role is reported; the invitation flag stays as it was.
    emit dataChanged(index(row), index(row), {NoteRole});
}

int NoteListModel::find(qint64 number) const
{
    const auto found =
        std::find_if(rows.begin(), rows.end(), [number](const Row& row) { return row.number == number; });
    return found == rows.end() ? -1 : static_cast<int>(found - rows.begin());
}
