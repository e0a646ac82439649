#pragma once

#include "store_error.h"
#include "verse_record.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <span>
#include <vector>

// The counted records of a file as the editor's grid shows them. A row is read from the
// file each time it is shown, so a long list shows its first screen at once and holds no
// copy of itself in memory. A record the program writes in
// place through the RecordFile afterwards goes on showing the bytes it had, as a copy read
// at that moment would. Another program may still change the file, or cut it shorter: a
// record the file no longer holds then reads as lost, and nothing worse happens. Reads
// stop when the RecordFile closes.
class ShownRecords {
public:
    struct Source;

    ShownRecords() = default;
    explicit ShownRecords(std::shared_ptr<Source> source);

    qint32 count() const;
    // Copies the stored bytes of record `index` (from 0) into `out`. False, with `out`
    // all zeros, when the record lies outside the shown ones, when the file no longer
    // holds it whole because another program cut it shorter since, or when the file has
    // been closed.
    bool copyRecord(qint32 index, std::span<uchar, VerseRecord::Size> out) const;

private:
    std::shared_ptr<Source> m_source;
};

// Makes every large allocation (a list read whole for a rebuild, with its few hundred
// bytes spare) a mapping of its own that goes back to the system when freed. The C
// library otherwise raises its threshold to the size of the last large block freed and
// serves the next from its heap, where a list that needs a few bytes more than the one
// before cannot reuse its place and the program's memory grows by a whole list.
void returnLargeBuffersToSystem();

// One record file open for random access in records of 471 bytes: the list the store
// holds, or any other file of records a test or a benchmark reads and writes.
//
// Reading past the end is not an error: a record wholly past the end reads as the empty
// record, and one cut short by the end reads as its bytes followed by zeros. Writing past
// the end lengthens the file; positions skipped read as empty records.
//
// Another program may change the file while it is open here: replace it under its name
// (a restore, a sync), append records to it or cut it shorter in place, or rewrite some of
// it. The file keeps what it was when it was opened or last counted with recount(), and
// every write first makes sure it is still that file, so nothing another program put
// there is written over or dropped.
class RecordFile {
public:
    // Opens `path`, creating an empty file when there is none. A file the user may read
    // but not write is opened for reading only: readOnly() tells, and every write to it
    // is refused with the system's reason. Neither open waits: a pipe, socket or device
    // under the name is refused as no regular file.
    static Expected<std::unique_ptr<RecordFile>> open(const QString &path);
    // Opens `path` for reading only, for a reader that must not create the file or need
    // to write: a missing file is an error whose errorNumber is ENOENT.
    static Expected<std::unique_ptr<RecordFile>> openToRead(const QString &path);
    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    const QString &path() const { return m_path; }
    bool readOnly() const { return m_readOnly; }
    // Whether the open file is still the one read: the file its name points to (following
    // links), as long as it was, its contents changed by nobody since by the time of
    // their last change. A write into a file another program has replaced would go where
    // nobody reads it again, and a rebuild from the records read would drop what another
    // program added, or pad what it cut with empty records; every write checks this
    // first, and so must every rebuild. The error of a file changed or replaced is stale().
    MaybeError checkUnchanged() const;
    static bool stale(const StoreError &error);
    // The stale() error of a list another program changed in place while it was open
    // here: `action` is what could not be done.
    static StoreError changedElsewhere(const QString &action, const QString &path);
    // Deletes a file by name; a file that is not there is no error.
    static MaybeError deleteFile(const QString &path);

    // The number of whole records: the length divided by 471, any short tail dropped.
    Expected<qint32> count() const;
    // Counts the records as count() does, and takes the file as it is now for the one
    // read, which checkUnchanged() compares with from then on.
    Expected<qint32> recount();
    MaybeError read(qint32 recordNo, VerseRecord &into) const;
    // The stored bytes of record `recordNo` and of the records after it that one read
    // ahead brings in, without decoding them: a whole number of records, at least one,
    // zeros past the end of the file as read() gives them. For walks over the whole file
    // that look at few of its records. Valid until the next call on this file.
    Expected<std::span<const uchar>> storedRun(qint32 recordNo) const;
    // The stored bytes of records 1 to `count` in one buffer, `count` times 471 bytes, read
    // in one pass and not decoded; zeros past the end of the file, as read() gives them.
    // The buffer keeps room for `spare` records more, so a rebuild that adds one does not
    // move the list. Its old allocation is reused when it is large enough.
    MaybeError readRecords(qint32 count, QByteArray &into, qint32 spare = 0) const;
    // Records 1 to `count` as the grid shows them, or as many of them as the file holds
    // whole now.
    MaybeError showRecords(qint32 count, ShownRecords &into) const;
    // A write that fails leaves the file as it was: bytes of the record that did reach
    // the disk are put back and a file lengthened by it is cut back to its old length.
    // Refused when checkUnchanged() is not content. The file as written is the one read
    // from then on.
    MaybeError write(qint32 recordNo, const VerseRecord &from);

private:
    // What a file was when it was read: which file, how long, and when its contents last
    // changed.
    struct State {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = -1;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;
        friend bool operator==(const State &, const State &) = default;
    };

    RecordFile(int fd, QString path, bool readOnly);
    // The record file on `fd`, or the error of a name that holds no regular file.
    static Expected<std::unique_ptr<RecordFile>> checkedRecordFile(int fd, const QString &path, bool readOnly);
    // The file on m_fd as it is now.
    Expected<State> stateNow(const QString &action) const;
    StoreError systemError(const QString &action, int errorNumber) const;
    // Drops the read-ahead, which a write makes stale.
    void dropReadAhead() const;
    // Gives the grid's shown records the bytes of record `index` (from 0) as they were
    // before a write over them.
    void keepShown(qint32 index, std::span<const uchar, VerseRecord::Size> before) const;

    int m_fd;
    QString m_path;
    bool m_readOnly;
    State m_read;
    // Read-ahead: a run of bytes starting at m_readAheadOffset, dropped on every write.
    mutable std::vector<uchar> m_readAhead;
    mutable qint64 m_readAheadOffset = -1;
    // The shown records of this file still held, which writes in place must leave as
    // they were.
    mutable std::vector<std::weak_ptr<ShownRecords::Source>> m_shown;
};
