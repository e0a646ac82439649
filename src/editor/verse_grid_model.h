#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>

#include "store/record_files.h"

#include <array>

struct VerseRecord;

// The cells of the editor's grid: one row per record, row r showing record r, and row 0
// always blank above them. The grid starts with the 300 rows it was designed with, so
// the blank rows below a short list can be clicked as before, and grows with the list.
//
// A row holds its record as stored, 471 bytes, and its cells are decoded when the view
// asks for them: the view only ever asks for the rows on screen, and decoding every
// record of a long list into five texts up front cost many times more than reading it.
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
    // Takes the counted records as the file holds them, whole: row r shows record r and
    // the rows after the last record are blank. The grid grows to hold them all and never
    // shrinks, so the rows a shorter list leaves below it can still be clicked.
    void setRecords(MappedRecords records);
    // Gives the records back and leaves every row blank, while the list is rewritten.
    void releaseRecords();
    RowCells row(qint32 row) const;

private:
    QString cell(std::size_t row, int column) const;

    // The stored records of rows 1 to m_stored.count().
    MappedRecords m_stored;
    qint32 m_rows = DesignRows;
};
