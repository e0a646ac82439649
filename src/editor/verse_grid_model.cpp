#include "verse_grid_model.h"

#include "store/verse_record.h"

#include <algorithm>

namespace {
constexpr std::size_t kRecordSize = VerseRecord::Size;
}

VerseGridModel::VerseGridModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_filled(1, 0)
{
}

int VerseGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_filled.size());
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

QVariant VerseGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Horizontal) {
        static const std::array<const char *, ColumnCount> titles = {"Book", "Chapter", "Verse", "Text", "Topic"};
        return section < ColumnCount ? QVariant(QLatin1String(titles[static_cast<std::size_t>(section)])) : QVariant();
    }
    if (static_cast<std::size_t>(section) >= m_filled.size())
        return {};
    return section == 0 ? QStringLiteral("No record") : QStringLiteral("Record %1").arg(section);
}

QString VerseGridModel::cell(std::size_t row, int column) const
{
    if (!m_filled[row])
        return {};
    const auto *stored = reinterpret_cast<const uchar *>(m_stored.constData()) + (row - 1) * kRecordSize;
    const VerseRecord record = VerseRecord::decode(std::span<const uchar, kRecordSize>(stored, kRecordSize));
    switch (column) {
    case 0:
        return fixedtext::shownText(record.Book.trimmed());
    case 1:
        return QString::number(record.Chapter);
    case 2:
        return QString::number(record.Verse);
    case 3:
        return fixedtext::shownText(record.Text.trimmed());
    default:
        return fixedtext::shownText(record.Topic.trimmed());
    }
}

std::span<uchar> VerseGridModel::storedRows(qint32 first, qint32 count)
{
    if (first < 1 || count <= 0)
        return {};
    const std::size_t last = static_cast<std::size_t>(first) + static_cast<std::size_t>(count) - 1;
    if (last >= m_filled.size()) {
        beginInsertRows(QModelIndex(), static_cast<int>(m_filled.size()), static_cast<int>(last));
        m_filled.resize(last + 1, 0);
        endInsertRows();
    }
    // Rows 1 to `last`; the bytes a resize adds are left as they are, not cleared, since
    // every one of them is written before its row shows it.
    const auto needed = static_cast<qsizetype>(last * kRecordSize);
    if (m_stored.size() < needed)
        m_stored.resize(needed);
    return {reinterpret_cast<uchar *>(m_stored.data()) + static_cast<std::size_t>(first - 1) * kRecordSize,
            static_cast<std::size_t>(count) * kRecordSize};
}

void VerseGridModel::storedRowsWritten(qint32 first, qint32 count)
{
    if (first < 1 || count <= 0 || static_cast<std::size_t>(first + count - 1) >= m_filled.size())
        return;
    std::fill(m_filled.begin() + first, m_filled.begin() + first + count, char(1));
    emit dataChanged(index(first, 0), index(first + count - 1, ColumnCount - 1), {Qt::DisplayRole});
}

void VerseGridModel::clearRow(qint32 row)
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_filled.size())
        return;
    m_filled[static_cast<std::size_t>(row)] = 0;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1), {Qt::DisplayRole});
}

void VerseGridModel::holdRecords(qint32 records)
{
    const std::size_t rows = static_cast<std::size_t>(std::max(records, 0)) + 1;
    if (rows > m_filled.size()) {
        beginInsertRows(QModelIndex(), static_cast<int>(m_filled.size()), static_cast<int>(rows - 1));
        m_filled.resize(rows, 0);
        endInsertRows();
    } else if (rows < m_filled.size()) {
        beginRemoveRows(QModelIndex(), static_cast<int>(rows), static_cast<int>(m_filled.size() - 1));
        m_filled.resize(rows);
        m_stored.resize(static_cast<qsizetype>((rows - 1) * kRecordSize));
        endRemoveRows();
    }
}
