#pragma once

#include "edit_lock.h"
#include "record_file.h"
#include "verse_record.h"

#include <QString>

#include <memory>

// Which field orders the list: the book after Sort Book, the topic after Sort Topic and
// until the first sort.
enum class SortField { Book, Topic };

// The verse list the windows and the command line share: one file of records, named by
// its full path, and the files the program keeps beside it in the same folder: the sort's
// scratch copy "Tmp.Tmp", the printed list "Pellan.pdf" on a machine without a printer,
// the edit lock ".Pellan.lock", and the temporary file a replace of the list writes. The
// program's entry makes one store and hands it to every window by reference; a test
// makes a fresh one for a folder of its own.
//
// The store shows nothing: every failure comes back as a StoreError, and the window or
// the command line that acted tells the user.
class Store {
public:
    explicit Store(QString listPath);
    // The list's path in `folder`: the file "Pellan.Dat" there.
    static QString listPathIn(const QString &folder);
    ~Store();
    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    const QString &listPath() const { return m_listPath; }
    // The folder the list's name lies in (a link to the list is not followed).
    QString folder() const;
    QString scratchPath() const;
    QString pdfPath() const;

    // Opens the list, closing it first when it is still open (creating it when it is
    // missing), and counts its records. A list the user may read but not write opens
    // for reading only. The temporary files a killed replace of the list or of the
    // scratch copy left behind are removed first, unless an editor (of any copy of the
    // program) has the list open and may be writing them.
    MaybeError open();
    void close();
    bool isOpen() const { return m_list != nullptr; }
    bool readOnly() const { return m_list && m_list->readOnly(); }

    // The records counted when the list was last opened, counted again or rebuilt.
    qint32 recordCount() const { return m_recordCount; }
    // Counts the records the open list holds now into recordCount(); the list as it is
    // now is the one read from then on.
    MaybeError countAgain();
    // The whole records the open list holds now, leaving recordCount() as it is.
    Expected<qint32> storedCount() const;

    // One record of the open list; past its end the empty record.
    Expected<VerseRecord> read(qint32 recordNo) const;
    MaybeError write(qint32 recordNo, const VerseRecord &record);
    // See RecordFile::storedRun.
    Expected<std::span<const uchar>> storedRun(qint32 recordNo) const;
    // The counted records as stored, one after another, with room for `spare` more.
    MaybeError readCounted(QByteArray &into, qint32 spare = 0) const;
    // The counted records as the editor's grid shows them.
    MaybeError showCounted(ShownRecords &into) const;
    // Whether the open list is still the one read, changed by nobody else since it was
    // opened, counted again or written; see RecordFile::checkUnchanged().
    MaybeError checkUnchanged() const;
    // Destroys the list once checkUnchanged() finds it is the one read: the store no
    // longer holds it open, and its file is deleted. A list under a symbolic link is the
    // file the link points to: that file goes, and the link stays, so the next start
    // makes the new, empty list where the link points.
    MaybeError deleteList();
    // After a rebuild renamed a new list of `count` records over the old one: the handle
    // still reads the old file, so the list is opened again under its name, and `notice`
    // is kept for the window to tell.
    MaybeError takeRebuiltList(qint32 count, MaybeError notice);

    SortField sortOrder() const { return m_sortOrder; }
    void setSortOrder(SortField order) { m_sortOrder = order; }

    // What the last rebuild could not keep of the file it replaced (its owner or
    // permissions), given once; nothing when everything was kept.
    MaybeError takeNotice();

    // The edit lock in the list's folder, held from the moment the editor opens until it
    // closes: no other copy of the program may change the list meanwhile. The error of a
    // lock that could not be taken; EditLock::heldElsewhere() tells whether another
    // process holds it.
    MaybeError takeEditLock(EditLock::Holder holder = EditLock::Holder::Editor);
    void releaseEditLock() { m_editLock.reset(); }

private:
    void removeLeftovers() const;

    QString m_listPath;
    std::unique_ptr<RecordFile> m_list;
    qint32 m_recordCount = 0;
    SortField m_sortOrder = SortField::Topic;
    std::unique_ptr<EditLock> m_editLock;
    MaybeError m_notice;
};
