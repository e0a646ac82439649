#pragma once

#include "store/verse_record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

// The list as CSV (RFC 4180): UTF-8, rows ended by CR LF, a header row naming the
// columns book, chapter, verse, text, topic and hidden. Texts are the stored ones without
// the blanks that fill their fields, in the characters of listtext; a field is quoted
// when it holds a quote, a comma, a line break or a leading blank, so that spreadsheets
// keep every one of them.
namespace csvlist {

QByteArray header();
// Appends one record's row.
void appendRow(QByteArray &out, const VerseRecord &record);

// The longest row a file may have, in bytes, its line end not counted. A row the list
// can hold whole takes at most about 1,400 bytes (every character of a full book, text
// and topic three bytes long in UTF-8); longer texts are stored cut, and this leaves
// room for them several times over. A longer row ends the reading, so that a file of one
// endless line is never held in memory.
inline constexpr qsizetype kLongestRow = 8192;
// The most lines one import reads. It bounds the memory an endless input can take (its
// rows' records, 471 MB at most) at ten times the longest list the program is made for.
inline constexpr qint64 kMostLines = 1'000'000;

// The character encodings a file is read in.
enum class Encoding {
    // The usual one, and what --export writes; a byte order mark at the start is dropped.
    Utf8,
    // What a spreadsheet's plain "CSV" writes on many desktops: taken when the file is
    // not UTF-8 and every byte is a character of Windows-1252.
    Windows1252,
    // With its byte order mark, in either byte order.
    Utf16,
};

// The stored records an import gathers, VerseRecord::Size bytes each, one after another.
// Room for the most rows an import reads is set aside at once: the system gives it memory
// only as rows fill it, in large pages where it can, so the records are never moved or
// copied as they grow and a long import meets a few page faults instead of thousands.
class RecordBuffer {
public:
    RecordBuffer() = default;
    ~RecordBuffer() { clear(); }
    RecordBuffer(RecordBuffer &&other) noexcept { *this = std::move(other); }
    RecordBuffer &operator=(RecordBuffer &&other) noexcept;

    // Room for one more record at the end, or nullptr when the system has no memory
    // to set aside.
    uchar *append();
    qsizetype count() const { return m_count; }
    // The records, without a copy: valid while the buffer lives and is not changed.
    QByteArray bytes() const;
    // Gives the memory back.
    void clear();

private:
    void *m_mapping = nullptr;
    std::size_t m_mapped = 0;
    // The bytes set aside for the records, from m_records on.
    std::size_t m_room = 0;
    uchar *m_records = nullptr;
    qsizetype m_count = 0;
};

struct Parsed {
    // The rows as stored records, in the file's order, when every row is sound.
    RecordBuffer records;
    // "line N: reason" for each row the list cannot take; none when the file is sound.
    // When the reading stopped early (a row longer than kLongestRow, more than
    // kMostLines lines, a quote that never ends), the last one says so.
    QStringList problems;
    // "line N: …" for each text longer than its field, which is stored cut.
    QStringList cuts;
    // Rows whose every field is empty, which a spreadsheet writes for a cleared row:
    // passed over as empty lines are.
    qint64 skipped = 0;
    Encoding encoding = Encoding::Utf8;
    // The system's error number when the file could not be read; 0 when it was.
    int readError = 0;
};

// Reads a CSV file of the list from `fd`, from where it stands to its end, a piece at a
// time, after `start`, the bytes already read from it. The header names the columns in any order; hidden may be missing (its number is
// then 0), every other column must be there, and empty columns after the last named one
// are allowed when their cells are empty too. Each row is checked by the edit fields'
// rules: numbers are signed 16-bit whole numbers, blanks around them allowed and
// fractions rounded half to even; texts must hold only characters the list can store.
// Line numbers count the file's lines from 1; a row that spans lines (a quoted line
// break) is named by the line it starts on.
//
// A file that is not UTF-8 is read again from its start as Windows-1252, when `fd` can
// go back there; one that cannot (a pipe) is taken as Windows-1252 from where the first
// byte that is not UTF-8 shows, as long as only ASCII came before it, and otherwise has
// that byte's lines listed as not UTF-8.
Parsed read(int fd, QByteArrayView start = {});

} // namespace csvlist
