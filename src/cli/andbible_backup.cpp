/*
 * Turns the bytes of a zip backup into a list of bookmarks, or into one sentence saying why it
 * cannot. readBackup walks the zip's entries, picks out SQLite databases by their first bytes,
 * writes each to a scratch folder and asks schemaOf which tables it holds; readDatabase then
 * appends that database's bookmarks to the shared Backup. The first problem ends the walk and
 * empties the list, so a caller never gets both bookmarks and a problem. Each SQLite connection
 * has its own name, and its last handle must be gone before it is removed.
 */
#include "andbible_backup.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QUuid>

#include <zip.h>

#include <memory>
#include <optional>

namespace andbible {

namespace {

// The length is given because the sixteenth byte is the zero, which a length taken from a C string
// would drop.
const QByteArray kSqliteMagic("SQLite format 3\0", 16);
// A database larger than this is no bookmarks database of a phone's reader; a zip that
// claims one is damaged or hostile, and unpacking it would fill the disk.
constexpr zip_uint64_t kLargestDatabase = zip_uint64_t(1) << 30;

// Discarding frees the archive without trying to write changes back, which suits one that is only
// read.
struct ZipCloser {
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct ZipFileCloser {
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

// The tables of one version of the schema: the bookmarks, the ties between bookmarks and
// labels, and the labels.
struct Schema {
    QString bookmarks;
    QString ties;
};

// Gives the column names in lower case, so callers must look them up in lower case too. A table
// that does not exist gives an empty list, which schemaOf takes as its absence.
QStringList columnsOf(QSqlDatabase &database, const QString &table)
{
    QStringList names;
    const QSqlRecord record = database.record(table);
    for (int i = 0; i < record.count(); ++i)
        names << record.fieldName(i).toLower();
    return names;
}

// The schema a database holds, if any; `old` is set when it holds bookmarks in the form
// of the versions before 4, keyed by reference text, which are not read.
std::optional<Schema> schemaOf(QSqlDatabase &database, bool &old)
{
    // The newer table names are tried first. A table without the ordinal columns only sets `old`
    // and the search goes on, so `old` can be true even when a schema is returned.
    for (const Schema &schema : {Schema{QStringLiteral("BibleBookmark"), QStringLiteral("BibleBookmarkToLabel")},
                                 Schema{QStringLiteral("Bookmark"), QStringLiteral("BookmarkToLabel")}}) {
        const QStringList columns = columnsOf(database, schema.bookmarks);
        if (columns.isEmpty())
            continue;
        if (columns.contains(u"ordinalstart") && columns.contains(u"ordinalend") && columns.contains(u"v11n"))
            return schema;
        old = true;
    }
    return std::nullopt;
}

// A label's name as the user gave it; the reader's own marks give nothing.
QString userLabel(const QString &name)
{
    const QString trimmed = name.trimmed();
    // The length test keeps the two pairs of underscores from overlapping: "____" counts as the
    // reader's own, while "___" stays a user's label.
    if (trimmed.size() >= 4 && trimmed.startsWith(u"__") && trimmed.endsWith(u"__"))
        return QString();
    return trimmed;
}

// Ids are numbers in some versions and 16-byte UUIDs in others; either way the same
// bytes stand for the same id.
QByteArray idOf(const QVariant &value)
{
    // A number becomes its decimal digits (12 gives "12") and a blob stays as it is, so ids from
    // different tables compare as plain bytes.
    return value.toByteArray();
}

// Appends to `backup` and sets its problem when the database or its bookmarks cannot be read.
// Labels are optional: without usable label tables the bookmarks come through unlabelled.
void readDatabase(const QString &path, const Schema &schema, Backup &backup)
{
    // Qt keeps connections in one table for the whole process, so a random name avoids replacing
    // another. The block below ends the lives of the database handle and its queries before
    // removeDatabase, which would otherwise find the connection still in use.
    const QString connection = QUuid::createUuid().toString();
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(path);
        database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!database.open()) {
            backup.problem = QStringLiteral("its bookmarks database cannot be opened: %1").arg(database.lastError().text());
        } else {
            const QStringList bookmarkColumns = columnsOf(database, schema.bookmarks);
            const QStringList tieColumns = columnsOf(database, schema.ties);
            const QStringList labelColumns = columnsOf(database, QStringLiteral("Label"));
            // The labels each bookmark carries, in the order they were given.
            QHash<QByteArray, QList<std::pair<QByteArray, QString>>> labels;
            if (tieColumns.contains(u"bookmarkid") && tieColumns.contains(u"labelid") && labelColumns.contains(u"id")
                && labelColumns.contains(u"name")) {
                QSqlQuery ties(database);
                ties.setForwardOnly(true);
                if (ties.exec(QStringLiteral("SELECT t.bookmarkId, l.id, l.name FROM %1 t JOIN Label l ON l.id = t.labelId "
                                             "ORDER BY t.rowid")
                                  .arg(schema.ties))) {
                    while (ties.next()) {
                        // Dropping the reader's own labels here means that the choice of a label
                        // further down sees the user's labels alone.
                        const QString name = userLabel(ties.value(2).toString());
                        if (!name.isEmpty())
                            labels[idOf(ties.value(0))].append({idOf(ties.value(1)), name});
                    }
                }
            }
            // A column this version lacks is selected as NULL, so the value positions 0 to 5 read
            // below stay the same for every schema.
            const auto column = [&](const char *name) {
                return bookmarkColumns.contains(QLatin1String(name).toString().toLower()) ? QLatin1String(name).toString()
                                                                                          : QStringLiteral("NULL");
            };
            QSqlQuery query(database);
            query.setForwardOnly(true);
            const QString select = QStringLiteral("SELECT %1, ordinalStart, ordinalEnd, v11n, %2, %3 FROM %4 ORDER BY rowid")
                                       .arg(column("id"), column("book"), column("primaryLabelId"), schema.bookmarks);
            if (!query.exec(select)) {
                backup.problem = QStringLiteral("its bookmarks cannot be read: %1").arg(query.lastError().text());
            } else {
                while (query.next()) {
                    Bookmark bookmark;
                    // The list is shared by all databases of the backup, so numbering carries on:
                    // after 3 bookmarks from one database, the next database starts at 4.
                    bookmark.number = static_cast<qint64>(backup.bookmarks.size()) + 1;
                    bookmark.firstOrdinal = query.value(1).toInt();
                    // A missing end makes the bookmark a single verse. Without this test the null
                    // would read as ordinal 0.
                    bookmark.lastOrdinal = query.value(2).isNull() ? bookmark.firstOrdinal : query.value(2).toInt();
                    bookmark.versification = query.value(3).toString().trimmed();
                    bookmark.module = query.value(4).toString().trimmed();
                    const QList<std::pair<QByteArray, QString>> own = labels.value(idOf(query.value(0)));
                    // An empty `primary` means there is none; the loop tests for that so that it
                    // cannot match an empty id.
                    const QByteArray primary = query.value(5).isNull() ? QByteArray() : idOf(query.value(5));
                    for (const auto &[id, name] : own) {
                        if (!primary.isEmpty() && id == primary) {
                            bookmark.label = name;
                            break;
                        }
                    }
                    // Also reached when the primary label is one of the reader's own, since those
                    // never entered `own`. With primary 7 named "__X__" and `own` holding only 3
                    // "Hope", the bookmark gets "Hope".
                    if (bookmark.label.isEmpty() && !own.isEmpty())
                        bookmark.label = own.first().second;
                    backup.bookmarks.push_back(std::move(bookmark));
                }
            }
            database.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

// Returns with `problem` set rather than throwing. `bytes` must stay valid during the call, since
// the zip source reads from them directly.
Backup readBackup(QByteArrayView bytes)
{
    Backup backup;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 tells the library not to free the buffer, which still belongs to the caller.
    zip_source_t *source = zip_source_buffer_create(bytes.data(), static_cast<zip_uint64_t>(bytes.size()), 0, &error);
    std::unique_ptr<zip_t, ZipCloser> archive(source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr);
    if (!archive) {
        // The archive takes over the source only when opening succeeds, so after a failure it is
        // freed here.
        if (source)
            zip_source_free(source);
        // The message has to be built before zip_error_fini, which releases what the error holds.
        backup.problem = QStringLiteral("it is no zip file that can be read: %1").arg(QString::fromUtf8(zip_error_strerror(&error)));
        zip_error_fini(&error);
        return backup;
    }
    zip_error_fini(&error);

    // SQLite opens databases by path, so each one is unpacked here. The folder and its files go
    // when this object does, on every return.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        backup.problem = QStringLiteral("there is no room to unpack it: %1").arg(scratch.errorString());
        return backup;
    }
    bool old = false;
    bool found = false;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t index = 0; index < count && backup.problem.isEmpty(); ++index) {
        zip_stat_t stat;
        // An entry of unknown size, or one shorter than the 16 bytes of the magic, cannot be taken
        // for a database and is passed over.
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(index), 0, &stat) != 0
            || !(stat.valid & ZIP_STAT_SIZE) || stat.size < static_cast<zip_uint64_t>(kSqliteMagic.size()))
            continue;
        const QString name = QString::fromUtf8(stat.name ? stat.name : "");
        // Passing over an oversized entry sets no problem; the others are still tried. A size of
        // exactly 1 GiB (1073741824 bytes) is let through.
        if (stat.size > kLargestDatabase)
            continue;
        std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(index), 0));
        if (!file)
            continue;
        QByteArray content(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file.get(), content.data(), stat.size);
        // The buffer starts uninitialised, so a short read must stop here before its unfilled end
        // is used.
        if (read != static_cast<zip_int64_t>(stat.size)) {
            backup.problem = QStringLiteral("its file \u201C%1\u201D cannot be unpacked: %2")
                                 .arg(name, QString::fromUtf8(zip_file_strerror(file.get())));
            break;
        }
        // The databases are known by their content, whatever the version named them.
        if (!content.startsWith(kSqliteMagic))
            continue;
        // The file is named by the entry's index, because the entry's own name may repeat or hold
        // folders.
        const QString path = QDir(scratch.path()).filePath(QStringLiteral("database-%1.sqlite3").arg(index));
        QFile unpacked(path);
        // QFile buffers its writes, so a full disk may show only at the flush.
        if (!unpacked.open(QIODevice::WriteOnly) || unpacked.write(content) != content.size() || !unpacked.flush()) {
            backup.problem = QStringLiteral("its file \u201C%1\u201D cannot be unpacked: %2").arg(name, unpacked.errorString());
            break;
        }
        unpacked.close();
        // Frees what may be a gigabyte before SQLite starts reading the unpacked copy.
        content.clear();

        const QString connection = QUuid::createUuid().toString();
        std::optional<Schema> schema;
        {
            // This connection only finds out the schema; readDatabase opens its own. A file that
            // fails to open leaves `schema` empty and is skipped like any unrelated database.
            QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            database.setDatabaseName(path);
            database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (database.open())
                schema = schemaOf(database, old);
            database.close();
        }
        QSqlDatabase::removeDatabase(connection);
        if (!schema)
            continue;
        // Set before reading, so a database with the right tables but no bookmarks counts as found
        // and gives an empty list without a problem.
        found = true;
        readDatabase(path, *schema, backup);
    }
    // Bookmarks read from earlier databases are dropped too, so a failure part way never passes
    // for a complete backup.
    if (!backup.problem.isEmpty()) {
        backup.bookmarks.clear();
    } else if (!found) {
        // `old` matters only when no database could be used; one readable database outweighs any
        // older ones beside it.
        backup.problem = old ? QStringLiteral("its bookmarks are kept by reference text, as AndBible did before version 4, "
                                              "which this program does not read")
                             : QStringLiteral("it holds no AndBible bookmarks (no database with a Bookmark or "
                                              "BibleBookmark table)");
    }
    return backup;
}

} // namespace andbible
