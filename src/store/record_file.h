#pragma once

#include "store_error.h"
#include "verse_record.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <span>
#include <vector>

// Records of a file mapped into memory as the file held them when mapped: the system
// reads only the pages looked at, so a long list shows its first screen at once and takes
// no memory of its own. A record written in place through RecordFile afterwards leaves
// the mapping showing the old one, as a copy read at that moment would. The program itself
// only lengthens the file in place, or replaces it by renaming a new file over it, which
// leaves a mapping of the old one whole; another program may still cut the file shorter
// while it is mapped, and the pages past its new end then no longer exist. Every read
// goes through copyRecord, which tells such a record from one it could read rather than
// letting the system end the program. Unmapped when the last copy is dropped.
class MappedRecords {
public:
    struct Mapping;

    MappedRecords() = default;
    explicit MappedRecords(std::shared_ptr<Mapping> mapping);

    qint32 count() const { return static_cast<qint32>(m_length / VerseRecord::Size); }
    // Copies the stored bytes of record `index` (from 0) into `out`. False, with `out`
    // all zeros, when the record lies outside the mapping or the file no longer holds
    // its pages because another program cut it shorter since it was mapped.
    bool copyRecord(qint32 index, std::span<uchar, VerseRecord::Size> out) const;

private:
    std::shared_ptr<Mapping> m_mapping;
    const uchar *m_base = nullptr;
    std::size_t m_length = 0;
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
class RecordFile {
public:
    // Opens `path`, creating an empty file when there is none. A file the user may read
    // but not write is opened for reading only: readOnly() tells, and every write to it
    // is refused with the system's reason.
    static Expected<std::unique_ptr<RecordFile>> open(const QString &path);
    // Opens `path` for reading only, for a reader that must not create the file or need
    // to write: a missing file is an error whose errorNumber is ENOENT.
    static Expected<std::unique_ptr<RecordFile>> openToRead(const QString &path);
    ~RecordFile();
    RecordFile(const RecordFile &) = delete;
    RecordFile &operator=(const RecordFile &) = delete;

    const QString &path() const { return m_path; }
    bool readOnly() const { return m_readOnly; }
    // Whether the open file is still the one its name points to (following links), by
    // device and inode. Another program may have replaced, restored or removed the file
    // since it was opened; a write then would go into a file nobody reads again, so
    // every write checks this first. The error of a file no longer named is stale().
    MaybeError checkStillNamed() const;
    static bool stale(const StoreError &error);
    // The stale() error of a list another program changed in place while it was open
    // here: `action` is what could not be done.
    static StoreError changedElsewhere(const QString &action, const QString &path);
    // Deletes a file by name; a file that is not there is no error.
    static MaybeError deleteFile(const QString &path);

    // The number of whole records: the length divided by 471, any short tail dropped.
    Expected<qint32> count() const;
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
    // Records 1 to `count` mapped as the file holds them, or as many of them as the file
    // still holds whole.
    MaybeError mapRecords(qint32 count, MappedRecords &into) const;
    // A write that fails leaves the file as it was: bytes of the record that did reach
    // the disk are put back and a file lengthened by it is cut back to its old length.
    // Refused when the file is no longer the one its name points to, and when another
    // program cut it shorter than a mapping of it: both errors are stale().
    MaybeError write(qint32 recordNo, const VerseRecord &from);

private:
    RecordFile(int fd, QString path, bool readOnly);
    // The record file on `fd`, or the error of a name that holds no regular file.
    static Expected<std::unique_ptr<RecordFile>> checkedRecordFile(int fd, const QString &path, bool readOnly);
    // Drops the read-ahead, which a write makes stale.
    void dropReadAhead() const;
    // Makes the mappings of this file keep what they show of the bytes a write is about to
    // cover. The error of a file another program cut shorter than a mapping of it.
    MaybeError keepMapped(qint64 offset, std::size_t count) const;

    int m_fd;
    QString m_path;
    bool m_readOnly;
    // Read-ahead: a run of bytes starting at m_readAheadOffset, dropped on every write.
    mutable std::vector<uchar> m_readAhead;
    mutable qint64 m_readAheadOffset = -1;
    // The mappings of this file still held, which writes in place must leave as they were.
    mutable std::vector<std::weak_ptr<MappedRecords::Mapping>> m_mappings;
};
