/*
 * Keeps one list open for its callers: reads and writes go through m_list, which is null while the
 * list is closed, and they then return an error instead of reaching the file. open() closes,
 * clears leftovers, opens and counts, in that order. m_recordCount is a snapshot taken by
 * countAgain() or handed to takeRebuiltList(); the counted reads go by it, while storedCount()
 * asks the file itself. The edit lock is separate, untouched by open() and close().
 */
#include "store.h"

#include "atomic_file.h"

#include <QFileInfo>

#include <algorithm>

#include <utility>

namespace {

StoreError notOpen(const QString &action, const QString &path)
{
    // The error number stays 0, as no system call failed here.
    return StoreError{action, path, QStringLiteral("the list is not open")};
}

} // namespace

Store::Store(QString listPath)
    : m_listPath(std::move(listPath))
{
}

Store::~Store() = default;

QString Store::listPathIn(const QString &folder)
{
    return folder + QStringLiteral("/Pellan.Dat");
}

QString Store::folder() const
{
    // A bare "Pellan.Dat" gives ".", so the scratch path becomes "./Tmp.Tmp".
    return QFileInfo(m_listPath).path();
}

QString Store::scratchPath() const
{
    return folder() + QStringLiteral("/Tmp.Tmp");
}

QString Store::pdfPath() const
{
    return folder() + QStringLiteral("/Pellan.pdf");
}

void Store::removeLeftovers() const
{
    using Links = AtomicFileWriter::Links;
    if (!AtomicFileWriter::hasLeftoverTemporary(m_listPath)
        && !AtomicFileWriter::hasLeftoverTemporary(scratchPath(), Links::ReplaceLink))
        return;
    // Taken only once a leftover is found, so an ordinary open needs no lock; it is held until the
    // return, over both removals.
    Expected<std::unique_ptr<EditLock>> lock = EditLock::tryAcquire(folder());
    if (!lock)
        return;
    // A leftover that cannot go harms nothing: the next replace makes its file afresh.
    AtomicFileWriter::removeLeftoverTemporary(m_listPath);
    AtomicFileWriter::removeLeftoverTemporary(scratchPath(), Links::ReplaceLink);
}

MaybeError Store::open()
{
    // The editor leaves the list open when the help window brings the main window back,
    // and only one handle to it is held at a time.
    close();
    removeLeftovers();
    Expected<std::unique_ptr<RecordFile>> opened = RecordFile::open(m_listPath);
    if (!opened)
        return opened.error();
    m_list = opened.take();
    return countAgain();
}

void Store::close()
{
    m_list.reset();
}

MaybeError Store::countAgain()
{
    if (!m_list)
        return notOpen(QStringLiteral("read"), m_listPath);
    const Expected<qint32> counted = m_list->recount();
    if (!counted)
        return counted.error();
    // Reached only after a successful count, so a failure leaves the earlier number standing.
    m_recordCount = *counted;
    return std::nullopt;
}

Expected<qint32> Store::storedCount() const
{
    if (!m_list)
        return notOpen(QStringLiteral("read"), m_listPath);
    return m_list->count();
}

Expected<VerseRecord> Store::read(qint32 recordNo) const
{
    if (!m_list)
        return notOpen(QStringLiteral("read"), m_listPath);
    VerseRecord record;
    if (MaybeError error = m_list->read(recordNo, record))
        return *error;
    return record;
}

MaybeError Store::write(qint32 recordNo, const VerseRecord &record)
{
    if (!m_list)
        return notOpen(QStringLiteral("write to"), m_listPath);
    return m_list->write(recordNo, record);
}

Expected<std::span<const uchar>> Store::storedRun(qint32 recordNo) const
{
    if (!m_list)
        return notOpen(QStringLiteral("read"), m_listPath);
    return m_list->storedRun(recordNo);
}

MaybeError Store::readCounted(QByteArray &into, qint32 spare) const
{
    if (!m_list)
        return notOpen(QStringLiteral("read"), m_listPath);
    return m_list->readRecords(std::max(m_recordCount, 0), into, spare);
}

MaybeError Store::showCounted(ShownRecords &into) const
{
    // Emptied before the check, so a closed list leaves no rows of an earlier call behind.
    into = ShownRecords();
    if (!m_list)
        return notOpen(QStringLiteral("read"), m_listPath);
    return m_list->showRecords(std::max(m_recordCount, 0), into);
}

MaybeError Store::checkUnchanged() const
{
    if (!m_list)
        return notOpen(QStringLiteral("write to"), m_listPath);
    return m_list->checkUnchanged();
}

MaybeError Store::deleteList()
{
    // Stops on a closed list as well as on a changed one, before anything is deleted.
    if (MaybeError error = checkUnchanged())
        return error;
    // Deleting the link would leave the list where it points, and the next start would
    // make an ordinary list of its own in the link's place.
    if (MaybeError error = RecordFile::deleteFile(AtomicFileWriter::finalPath(m_listPath)))
        return error;
    // Comes after the delete, so a failed delete leaves the list open.
    close();
    return std::nullopt;
}

MaybeError Store::takeRebuiltList(qint32 count, MaybeError notice)
{
    // Stored before the reopening, which can fail: the new file already has the name by then, so
    // notice and count hold even if the store ends up closed.
    m_notice = std::move(notice);
    close();
    m_recordCount = count;
    Expected<std::unique_ptr<RecordFile>> reopened = RecordFile::open(m_listPath);
    if (!reopened)
        return reopened.error();
    m_list = reopened.take();
    return std::nullopt;
}

MaybeError Store::takeNotice()
{
    // A plain move would leave the optional engaged; the exchange empties it, so a second call
    // gives nothing.
    return std::exchange(m_notice, std::nullopt);
}

MaybeError Store::takeEditLock(EditLock::Holder holder)
{
    Expected<std::unique_ptr<EditLock>> lock = EditLock::tryAcquire(folder(), holder);
    if (!lock)
        return lock.error();
    m_editLock = lock.take();
    return std::nullopt;
}
