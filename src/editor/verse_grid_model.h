#pragma once

#include "store/record_file.h"

#include <QAbstractTableModel>
#include <QString>

// The cells of the editor's grid: one row per record, row r showing record r, and row 0
// always blank above them. The grid holds those rows and no more, so a screen reader
// tells the size of the list, and grows and shrinks with it.
//
// The rows show the records as the file holds them, read when the view asks for a cell
// and decoded then: the view only ever asks for the rows on screen, so opening a long
// list reads and decodes only what is shown. A row whose record the file no longer holds
// shows blank.
class VerseGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 5;

    explicit VerseGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // The grid shows no headers, but screen readers announce them: the columns by what
    // they hold, a row by the number of its record, and row 0, which holds none, as such.
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Takes the counted records as the file holds them, whole, in one reset: row r shows
    // record r, and the grid holds row 0 and one row for each record.
    void setRecords(ShownRecords records);
    // Lets go of the records while the list is rewritten; the rows stay, blank.
    void releaseRecords();
    // Whether a row could not be read since the records were last set: another program
    // cut the file shorter, and the grid no longer shows the list as it is.
    bool recordsAreLost() const { return m_lost; }

signals:
    // Sent from inside the view's request for a cell, the first time a row cannot be read,
    // so whatever answers must be connected to run later, outside the paint.
    void recordsLost() const;

private:
    QString cell(qint32 row, int column) const;

    // The stored records of rows 1 to m_stored.count().
    ShownRecords m_stored;
    qint32 m_rows = 1;
    mutable bool m_lost = false;
};
