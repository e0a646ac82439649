#include "verse_grid_model.h"

#include "host/layout.h"
#include "store/verse_record.h"

#include <algorithm>

VerseGridModel::VerseGridModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

int VerseGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int VerseGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant VerseGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole)
        return {};
    const QString cell = this->cell(static_cast<std::size_t>(index.row()), index.column());
    // The full verse text rarely fits its column; the tooltip shows it whole.
    if (role == Qt::ToolTipRole)
        return index.column() == 3 && !cell.isEmpty() ? QVariant(cell) : QVariant();
    return cell;
}

VerseGridModel::RowCells VerseGridModel::cellsOf(const VerseRecord &record)
{
    return {shownText(record.Book.trimmed()), QString::number(record.Chapter), QString::number(record.Verse),
            shownText(record.Text.trimmed()), shownText(record.Topic.trimmed())};
}

QString VerseGridModel::cell(std::size_t row, int column) const
{
    if (row < 1 || row > static_cast<std::size_t>(m_stored.count()))
        return {};
    const VerseRecord record = VerseRecord::decode(m_stored.record(static_cast<qint32>(row - 1)));
    switch (column) {
    case 0:
        return shownText(record.Book.trimmed());
    case 1:
        return QString::number(record.Chapter);
    case 2:
        return QString::number(record.Verse);
    case 3:
        return shownText(record.Text.trimmed());
    default:
        return shownText(record.Topic.trimmed());
    }
}

VerseGridModel::RowCells VerseGridModel::row(qint32 row) const
{
    RowCells cells;
    if (row < 0 || row >= m_rows)
        return cells;
    for (int column = 0; column < ColumnCount; ++column)
        cells[static_cast<std::size_t>(column)] = cell(static_cast<std::size_t>(row), column);
    return cells;
}

void VerseGridModel::setRecords(MappedRecords records)
{
    beginResetModel();
    m_stored = std::move(records);
    m_rows = std::max(m_rows, m_stored.count() + 1);
    endResetModel();
}

void VerseGridModel::releaseRecords()
{
    beginResetModel();
    m_stored = MappedRecords();
    endResetModel();
}
