#pragma once

#include "store_error.h"
#include "verse_record.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Writes a whole new version of a file beside the old one and puts it in place with one
// rename, so that whenever the program is killed or the disk fills up the name holds either
// every byte of the old version or every byte of the new one, never a mixture.
//
// The steps: write into a temporary file in the same folder, flush, fsync it, rename it
// over the old name, fsync the folder so the rename itself survives a power cut. Any
// failure before the rename removes the temporary file and leaves the old version alone.
//
// The rename gives the name a new file: a descriptor opened on the old name before the
// commit still reads the old version, so a caller holding the file open (RecordFiles)
// closes and reopens it afterwards.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString &path);
    // Without a successful commit() the old version stays and the temporary file goes.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    MaybeError open();
    // After the first failure every later call returns that same error, so a loop of
    // writes may check only the commit.
    MaybeError write(const char *bytes, qint64 length);
    MaybeError write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // Puts the new version in place. An error from syncing the folder comes after the
    // rename, when the name already holds the new version; every earlier one means the
    // old version is untouched.
    MaybeError commit();
    // True once the rename is done: the name holds the new version, even when commit()
    // went on to fail syncing the folder.
    bool replaced() const { return m_replaced; }

private:
    MaybeError fail(StoreError error);

    QString m_path;
    QSaveFile m_file;
    MaybeError m_error;
    bool m_opened = false;
    bool m_replaced = false;
};

// Replaces the whole of `path` with `bytes` through AtomicFileWriter.
MaybeError replaceFile(const QString &path, const QByteArray &bytes);
