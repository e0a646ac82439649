#pragma once

#include "store_error.h"
#include "verse_record.h"

#include <QByteArray>
#include <QString>

#include <span>
#include <sys/uio.h>


// Writes a whole new version of a file beside the old one and puts it in place with one
// rename, so that whenever the program is killed or the disk fills up the name holds either
// every byte of the old version or every byte of the new one, never a mixture.
//
// The steps: write into a temporary file in the same folder, flush, fsync it, rename it
// over the old name, fsync the folder so the rename itself survives a power cut. Any
// failure before the rename removes the temporary file and leaves the old version alone.
// A file nothing reads back may leave out both syncs (Durability::KillSafe): a kill or a
// full disk still leaves the old version or the new one whole, and only a power cut may
// lose the new one.
//
// The temporary file has a fixed hidden name of the program's own beside the file it
// replaces: ".Pellan.Dat.new" for "Pellan.Dat". It is made afresh and exclusively, a
// leftover of a killed run removed first, so it is never a link or a file anyone else
// holds open. A kill between the rename's steps can leave it behind; start-up removes it
// with removeLeftoverTemporary().
//
// The new file keeps the owner, group and permissions of the file it replaces where the
// system allows it. Where it does not (the user saving may not give a file to another
// user), the file is still replaced and notice() says what could not be kept.
//
// The rename gives the name a new file: a descriptor opened on the old name before the
// commit still reads the old version, so a caller holding the file open (the store)
// closes and reopens it afterwards.
class AtomicFileWriter {
public:
    // What a symbolic link under the name means.
    enum class Links {
        // The file the link points to is replaced, in its own folder, and the link stays:
        // the user keeps the file elsewhere on purpose (a synced folder, say).
        ReplaceTarget,
        // The link itself is replaced by the new file, and what it points to is never
        // touched: for files of the program's own that no user links on purpose.
        ReplaceLink,
    };

    // What the replace must survive.
    enum class Durability {
        // A power cut as well: the new version is synced before the rename, and the
        // folder after it.
        PowerCut,
        // A kill or a failed write, with no sync at all: after a power cut the name may
        // hold the old version, the new one, or an empty or partly written file.
        KillSafe,
    };

    explicit AtomicFileWriter(const QString &path, Links links = Links::ReplaceTarget,
                              Durability durability = Durability::PowerCut);
    // Without a successful commit() the old version stays and the temporary file goes.
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter &) = delete;
    AtomicFileWriter &operator=(const AtomicFileWriter &) = delete;

    MaybeError open();
    // After the first failure every later call returns that same error, so a loop of
    // writes may check only the commit.
    MaybeError write(const char *bytes, qint64 length);
    MaybeError write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    // The pieces in turn, after what was written before, without copying them together.
    MaybeError write(std::span<const iovec> pieces);
    // Puts the new version in place. An error from syncing the folder comes after the
    // rename, when the name already holds the new version; every earlier one means the
    // old version is untouched.
    MaybeError commit();
    // True once the rename is done: the name holds the new version, even when commit()
    // went on to fail syncing the folder.
    bool replaced() const { return m_replaced; }
    // After open(): what of the old file's owner and permissions the new one could not
    // take, to be told to the user once the file is replaced.
    const MaybeError &notice() const { return m_notice; }

    // The file a replace of `path` writes: the link's target for ReplaceTarget.
    static QString finalPath(const QString &path, Links links = Links::ReplaceTarget);
    // The temporary file a replace of `path` uses.
    static QString temporaryPath(const QString &path, Links links = Links::ReplaceTarget);
    // Removes a temporary file a killed replace of `path` left behind. Only a regular
    // file is removed; a link or anything else under the name is left alone. Nothing
    // there is no error.
    static MaybeError removeLeftoverTemporary(const QString &path, Links links = Links::ReplaceTarget);
    // True when a regular file lies at the temporary name of `path`.
    static bool hasLeftoverTemporary(const QString &path, Links links = Links::ReplaceTarget);

private:
    MaybeError fail(StoreError error);
    MaybeError ready();
    MaybeError flushBuffer();
    void discard();
    void keepOwnerAndMode(int oldUid, int oldGid, unsigned oldMode);

    QString m_path;
    Links m_links;
    Durability m_durability;
    QString m_final;
    QString m_temporary;
    int m_fd = -1;
    QByteArray m_buffer;
    MaybeError m_error;
    MaybeError m_notice;
    bool m_replaced = false;
};

// Replaces the whole of `path` with `bytes` through AtomicFileWriter.
MaybeError replaceFile(const QString &path, const QByteArray &bytes,
                       AtomicFileWriter::Links links = AtomicFileWriter::Links::ReplaceTarget);
