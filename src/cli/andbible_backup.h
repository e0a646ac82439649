#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// A backup of AndBible, the Bible reader on Android: a zip file (.abdb) of its SQLite
// databases. From version 4 on the bookmarks stand in a table Bookmark, from version 5
// in BibleBookmark (in the database bookmarks.sqlite3): each one a run of verse ordinals,
// ordinalStart to ordinalEnd, in the versification named by v11n, with the work it was
// made in as `book`. Labels stand in Label, tied to bookmarks by BookmarkToLabel (from
// version 5 BibleBookmarkToLabel); a bookmark's primaryLabelId names the label it shows.
// Labels whose names begin and end with two underscores are the reader's own (the
// speak and highlight marks), never the user's.
namespace andbible {

struct Bookmark {
    // Its place among the backup's bookmarks, counted from 1, to name it by.
    qint64 number = 0;
    QString versification;
    int firstOrdinal = 0;
    int lastOrdinal = 0;
    QString module;
    // The primary label, else the first of the user's labels, else empty.
    QString label;
};

struct Backup {
    std::vector<Bookmark> bookmarks;
    // Why the backup could not be read; empty when it was.
    QString problem;
};

// Whether `bytes` begin as a zip file does.
bool looksLikeZip(QByteArrayView bytes);

// Reads the bookmarks of a backup, in the order they were made.
Backup readBackup(QByteArrayView bytes);

// The entry of the module that reads backups, which links Qt SQL and the zip library so
// that the program does not. It reads every backup of the program; the reader of a test
// calls readBackup itself.
using ReadBackupFunction = void (*)(const QByteArray *bytes, Backup *backup);
inline constexpr const char *kBackupModuleName = "morningquill_backup.so";
inline constexpr const char *kReadBackupSymbol = "morningquillReadBackup";

} // namespace andbible
