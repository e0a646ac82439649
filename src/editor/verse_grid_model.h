#pragma once

#include <QAbstractTableModel>
#include <QString>

#include <array>
#include <vector>

struct VerseRecord;

// The cells of the editor's grid: one row per record, row r showing record r, and row 0
// always blank above them. The grid starts with the 300 rows it was designed with, so
// the blank rows below a short list can be clicked as before, and grows with the list.
//
// Rows are only ever written by the editor: a row keeps what it held until it is written
// again or cleared, so a list that shrinks must clear its old last row itself.
class VerseGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColumnCount = 5;
    static constexpr qint32 DesignRows = 300;
    using RowCells = std::array<QString, ColumnCount>;

    explicit VerseGridModel(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    // The five cells a record shows: book, chapter, verse, text and topic, texts trimmed.
    static RowCells cellsOf(const VerseRecord &record);
    // Writes `rows` into rows `first` onwards, adding rows when the list has outgrown the
    // grid.
    void setRows(qint32 first, std::vector<RowCells> rows);
    // Empties the five cells of one row.
    void clearRow(qint32 row);
    const RowCells &row(qint32 row) const { return m_rows.at(static_cast<std::size_t>(row)); }

private:
    std::vector<RowCells> m_rows;
};
