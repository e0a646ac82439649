#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>

#include <span>
#include <vector>


// The cells of the editor's grid: one row per record, row r showing record r, and row 0
// always blank above them. The grid holds those rows and no more, so a screen reader
// tells the size of the list, and grows and shrinks with it.
//
// Rows are only ever written by the editor: a row keeps what it held until it is written
// again or cleared, so a list that shrinks must clear its old last row itself.
//
// A row holds its record as stored, 471 bytes, and its cells are decoded when the view
// asks for them: the view only ever asks for the rows on screen, and decoding every
// record of a long list into five texts up front cost many times more than reading it.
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

    // The bytes of rows `first` (1 or more) to `first + count - 1`, adding rows when the
    // list has outgrown the grid, for the caller to write stored records into, one after
    // another. The rows show what was written once storedRowsWritten() says so; the
    // editor reads the file straight into them, with no copy of the list in between.
    std::span<uchar> storedRows(qint32 first, qint32 count);
    void storedRowsWritten(qint32 first, qint32 count);
    // Empties the five cells of one row.
    void clearRow(qint32 row);
    // Makes the grid hold row 0 and the rows of `records` records: rows are added empty
    // or the rows past them dropped.
    void holdRecords(qint32 records);

private:
    QString cell(std::size_t row, int column) const;

    // The stored records of rows 1 onwards, one after another, as far as any row was
    // written; and whether each row holds a record.
    QByteArray m_stored;
    std::vector<char> m_filled;
};
