/*
 * Feeds a Qt table view from stored records without keeping decoded copies. A request for a cell
 * goes from data to cell, which copies the record's bytes out of m_stored, decodes them and
 * returns one field as text. setRecords and releaseRecords swap the source inside a model reset,
 * so the view drops what it knew and asks again. A failed read sets m_lost, which holds back
 * further signals until the source is swapped.
 */
#include "verse_grid_model.h"

#include "store/verse_record.h"

#include <algorithm>
#include <array>
#include <utility>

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
    const QString cell = this->cell(index.row(), index.column());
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
    if (section >= m_rows)
        return {};
    return section == 0 ? QStringLiteral("No record") : QStringLiteral("Record %1").arg(section);
}

QString VerseGridModel::cell(qint32 row, int column) const
{
    // Row 0 and rows past the stored count end here, before a read is tried, so neither raises
    // recordsLost.
    if (row < 1 || row > m_stored.count())
        return {};
    std::array<uchar, VerseRecord::Size> stored{};
    // The store counts from 0, so row 1 copies index 0.
    if (!m_stored.copyRecord(row - 1, stored)) {
        // The view asks while it paints, where no message may be shown: the row stays
        // blank and the window hears of the lost records once, when the paint is over.
        if (!std::exchange(m_lost, true))
            emit recordsLost();
        return {};
    }
    const VerseRecord record = VerseRecord::decode(stored);
    switch (column) {
    case 0:
        return fixedtext::shownText(record.book.trimmed());
    case 1:
        return QString::number(record.chapter);
    case 2:
        return QString::number(record.verse);
    case 3:
        return fixedtext::shownText(record.text.trimmed());
    default:
        return fixedtext::shownText(record.topic.trimmed());
    }
}

void VerseGridModel::setRecords(ShownRecords records)
{
    beginResetModel();
    m_stored = std::move(records);
    // One more than the records, for the blank row 0: 3 records give 4 rows, 0 to 3. An empty list
    // still has one row.
    m_rows = m_stored.count() + 1;
    m_lost = false;
    endResetModel();
}

void VerseGridModel::releaseRecords()
{
    // m_rows keeps its value, so rowCount and the row headers answer as before.
    beginResetModel();
    m_stored = ShownRecords();
    m_lost = false;
    endResetModel();
}
