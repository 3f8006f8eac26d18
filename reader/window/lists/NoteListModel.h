#pragma once

#include <QAbstractListModel>
#include <QString>

#include <vector>

class Stress;

// The rows of the note list, one per mark: its position number, its marked
// text and the note under it. The texts are copied when a row is made, so a
// row never points into the stress store, whose marks may go at any time.
class NoteListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { NumberRole = Qt::UserRole, QuoteRole, NoteRole, InvitationRole };
    static constexpr const char* AddNoteText = "双击添加笔记";

    struct Row {
        qint64 number = 0;
        QString quote;
        // The note, or the invitation to write one.
        QString note;
        // The row shows the invitation in its smaller font; an edit made in
        // the list keeps that font until the row is made again.
        bool invitation = false;
    };
    static Row rowOf(const Stress& mark);

    explicit NoteListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // Brings the list to exactly these rows, in their order, each mark once:
    // rows of marks that went are removed and rows of new marks inserted
    // where they belong, so the view keeps its place and draws only what
    // changed. Kept rows whose order changed rebuild the whole list.
    void setRows(std::vector<Row> wanted);
    // Puts the row on top; a row the mark already had goes.
    void insertOnTop(Row row);
    // False when the mark has no row.
    bool remove(qint64 number);
    void setNote(int row, const QString& note);
    // The row of the mark, -1 for none.
    int find(qint64 number) const;

private:
    std::vector<Row> rows;
};
