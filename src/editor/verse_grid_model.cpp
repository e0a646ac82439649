#include "verse_grid_model.h"

#include "host/layout.h"
#include "store/verse_record.h"

VerseGridModel::VerseGridModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_rows(DesignRows)
{
}

int VerseGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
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
    const QString &cell = m_rows[static_cast<std::size_t>(index.row())][static_cast<std::size_t>(index.column())];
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

void VerseGridModel::setRows(qint32 first, std::vector<RowCells> rows)
{
    if (rows.empty() || first < 0)
        return;
    const std::size_t last = static_cast<std::size_t>(first) + rows.size() - 1;
    if (last >= m_rows.size()) {
        beginInsertRows(QModelIndex(), static_cast<int>(m_rows.size()), static_cast<int>(last));
        m_rows.resize(last + 1);
        endInsertRows();
    }
    std::move(rows.begin(), rows.end(), m_rows.begin() + first);
    emit dataChanged(index(first, 0), index(static_cast<int>(last), ColumnCount - 1), {Qt::DisplayRole});
}

void VerseGridModel::clearRow(qint32 row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_rows.size())
        return;
    m_rows[static_cast<std::size_t>(row)] = RowCells{};
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DisplayRole});
}
